/*
 * Lists the application rules of the configuration file and runs the user's commands on them.
 * Buttons and double clicks go through RunCommand, which checks the file before the command itself
 * runs. The command works on the chosen row, calls the matching function of app_rule_commands and
 * hands the Outcome to Show. When the maps were reloaded, Show refills the list and has the owner
 * redraw. List positions serve as indices into rows_, so RefillList renews both together.
 */
#include "editor/app_rules/app_rules_dialog.h"

#include <algorithm>
#include <utility>

#include "editor/app_rules/rule_prompt.h"
#include "editor/commands/config_file.h"
#include "editor/dialogs/info_box.h"
#include "editor/dialogs/message_box.h"
#include "editor/dialogs/write_failure.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_ops.h"
#include "resources/ids/app_rules_ids.h"
#include "resources/templates.h"

namespace zelta::app {

namespace {

namespace apprules_ids = resources::apprules_ids;

// Pattern, map and mark columns, in dialog units of the list's font.
constexpr int kRuleTabStops[] = {80, 122};

const char* MarkText(RuleMark mark) {
    switch (mark) {
        case RuleMark::kNone:
            return "";
        case RuleMark::kNoMap:
            return "no such map";
        case RuleMark::kShadowed:
            return "never used";
        case RuleMark::kIgnored:
            return "ignored";
    }
    return "";
}

// What a screen reader says of a row, whose tabs it would not read.
std::string SpokenText(const RuleRow& row) {
    // A rule for xterm whose map Greek is not loaded is spoken as "xterm gives Greek, no such
    // map".
    std::string spoken = row.pattern + " gives " + row.value;
    if (row.mark != RuleMark::kNone) spoken += std::string(", ") + MarkText(row.mark);
    return spoken;
}

std::uint16_t AskInBox(const MessageBoxText& box) {
    return ShowFittedMessageBox(box.caption.c_str(), box.text.c_str(), box.buttons.c_str());
}

}  // namespace

AppRulesDialog::AppRulesDialog(QWidget* owner, const std::string& config_path,
                               std::function<void()> refresh_owner)
    : ui::Dialog(resources::Template("APPRULES"), owner),
      refresh_owner_(std::move(refresh_owner)),
      config_(config_path) {
    // Commands are passed to RunCommand rather than called here, so that none of them skips the
    // file check or the return of the focus.
    Route(apprules_ids::kAdd, [this](int) { RunCommand(&AppRulesDialog::Add); });
    Route(apprules_ids::kChange, [this](int) { RunCommand(&AppRulesDialog::Change); });
    Route(apprules_ids::kRemove, [this](int) { RunCommand(&AppRulesDialog::Remove); });
    Route(apprules_ids::kMoveUp, [this](int) { RunCommand(&AppRulesDialog::MoveUp); });
    Route(apprules_ids::kMoveDown, [this](int) { RunCommand(&AppRulesDialog::MoveDown); });
    // A double click changes the rule; choosing one shows what is wrong with it.
    Route(apprules_ids::kRuleList, [this](int code) {
        if (code == ui::kLbnDblClk) RunCommand(&AppRulesDialog::Change);
        if (code == ui::kLbnSelChange) ShowProblem();
    });
}

std::string AppRulesDialog::RowText(const RuleRow& row) {
    std::string text = row.pattern + "\t" + row.value;
    if (row.mark != RuleMark::kNone) text += std::string("\t") + MarkText(row.mark);
    return text;
}

void AppRulesDialog::SetupWindow() {
    List(apprules_ids::kRuleList)->SetTabStops(kRuleTabStops);
    // An empty pattern matches no row, so the first rule is chosen, if there is one.
    RefillList({}, 0);
}

void AppRulesDialog::RunCommand(void (AppRulesDialog::*command)()) {
    Outcome checked;
    const bool ready = ConfirmConfigFile(config_, ZeltaLibrary(), AskInBox, checked);
    // Shown whether or not the command may run, and before it: if the check reloaded the maps,
    // rows_ is fresh by the time the command asks for the chosen row.
    Show(checked, {});
    if (ready) {
        (this->*command)();
        // Comes after the command, so that the state remembered includes the command's own write
        // and the next check does not take that for a change from outside.
        RememberConfigFile(config_);
    }
    // Message boxes and prompts may have taken the activation; a dialog that was closed meanwhile
    // is left alone.
    if (isVisible() && !isActiveWindow()) ui::SetActiveWindow(this);
}

int AppRulesDialog::Chosen() const {
    const int chosen = List(apprules_ids::kRuleList)->CurSel();
    // Callers use the result as an index into rows_ with no check but for -1, so a position beyond
    // rows_ counts as no choice.
    return chosen == ui::kLbErr || chosen >= static_cast<int>(rows_.size()) ? -1 : chosen;
}

// The list is in file order: never sorted, since the order decides.
void AppRulesDialog::RefillList(const std::string& pattern, int index) {
    rows_ = ReadRuleRows(config_);
    ui::ListBox* list = List(apprules_ids::kRuleList);
    list->Reset();
    int chosen = -1;
    for (const RuleRow& row : rows_) {
        const int at = list->Add(RowText(row));
        list->SetSpokenText(at, SpokenText(row));
        // The list was emptied and is filled in order, so at is also the row's index in rows_.
        if (!pattern.empty() && row.pattern == pattern) chosen = at;
    }
    // When the last of four rules is removed, index 3 is clamped to 2, the new last row. Without
    // rules chosen stays -1, and clamp is not called with an upper bound below its lower one.
    if (chosen < 0 && !rows_.empty()) chosen = std::clamp(index, 0, list->Count() - 1);
    list->SetCurSel(chosen);
    ShowProblem();
}

void AppRulesDialog::ShowProblem() {
    const int chosen = Chosen();
    SetItemText(apprules_ids::kProblem, chosen < 0 ? std::string() : rows_[chosen].problem);
}

void AppRulesDialog::Show(const Outcome& outcome, const std::string& pattern) {
    if (outcome.message) {
        const MessageBoxText& box = *outcome.message;
        ShowMessageBox(box.caption.c_str(), box.text.c_str(), box.buttons.c_str());
    }
    if (outcome.info) ShowInfoBox(outcome.info->text.c_str(), outcome.info->milliseconds);
    if (outcome.write_failed) ReportWriteFailure();
    if (!outcome.maps_reloaded) return;
    // Chosen is evaluated before RefillList empties the list, so without a pattern the selection
    // keeps its position: after a removal, the rule that moved up is chosen.
    RefillList(pattern, std::max(Chosen(), 0));
    refresh_owner_();
}

bool AppRulesDialog::AskRule(const std::string& pattern, const std::string& value,
                             const std::string& changing) {
    // The check works on its own copy of the rows, independent of rows_ while the prompt is open.
    const std::vector<RuleRow> rows = rows_;
    const TextEncoding encoding = ZeltaLibrary().Encoding();
    RulePrompt prompt(this, pattern, value, [rows, changing, encoding](const std::string& typed) {
        return RefusePattern(rows, typed, changing, encoding);
    });
    // The result is not needed: the prompt clears its pattern at setup and only OK fills it again,
    // and the check refuses an empty one. An empty pattern therefore means cancelled.
    prompt.Execute();
    answer_pattern_ = prompt.Pattern();
    answer_value_ = prompt.Value();
    return !answer_pattern_.empty();
}

void AppRulesDialog::Add() {
    if (!AskRule({}, {}, {})) return;
    Show(AddRule(config_, ZeltaLibrary(), answer_pattern_, answer_value_), answer_pattern_);
}

void AppRulesDialog::Change() {
    const int chosen = Chosen();
    if (chosen < 0) return;
    // A copy, since the old pattern must still find the rule in ChangeRule after the prompt has
    // run. It is also the pattern that the duplicate check leaves out.
    const RuleRow row = rows_[chosen];
    if (!AskRule(row.pattern, row.value, row.pattern)) return;
    Show(ChangeRule(config_, ZeltaLibrary(), row.pattern, answer_pattern_, answer_value_),
         answer_pattern_);
}

void AppRulesDialog::Remove() {
    const int chosen = Chosen();
    if (chosen < 0) return;
    Show(RemoveRule(config_, ZeltaLibrary(), rows_[chosen].pattern), {});
}

void AppRulesDialog::MoveUp() {
    Move(-1);
}

void AppRulesDialog::MoveDown() {
    Move(1);
}

void AppRulesDialog::Move(int step) {
    const int chosen = Chosen();
    if (chosen < 0) return;
    // Must be a copy: RefillList replaces rows_ before it compares patterns, and a reference into
    // the old rows would dangle. Passing it to Show keeps the moved rule chosen, so that repeated
    // clicks move the same one.
    const std::string pattern = rows_[chosen].pattern;
    Show(MoveRule(config_, ZeltaLibrary(), pattern, step), pattern);
}

}  // namespace zelta::app
