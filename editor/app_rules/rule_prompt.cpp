#include "editor/app_rules/rule_prompt.h"

#include <utility>

#include "editor/dialogs/message_box.h"
#include "hooklib/core/app_rules.h"
#include "hooklib/core/schema.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/window_ops.h"
#include "resources/ids/app_rules_ids.h"
#include "resources/templates.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

namespace apprule_ids = resources::apprule_ids;

// Asked often enough to follow a click at once, rarely enough to cost nothing.
constexpr unsigned kPickPollMilliseconds = 200;
// The field takes more than the library keeps, so that a longer pattern is
// told why, not cut without a word.
constexpr std::size_t kPatternFieldLimit = 4 * kAppPatternLength;
constexpr int kNameCapacity = 256;

constexpr const char* kWaiting =
    "Switch to the application now: its name is taken when it has the focus.";

}  // namespace

RulePrompt::RulePrompt(QWidget* owner, std::string pattern, std::string value, Check check)
    : ui::Dialog(resources::Template("APPRULE"), owner),
      pattern_(std::move(pattern)),
      value_(std::move(value)),
      check_(std::move(check)) {
    Route(apprule_ids::kPick, [this](int code) {
        if (code == ui::kBnClicked) StartPick();
    });
}

void RulePrompt::SetupWindow() {
    EditItem(apprule_ids::kPattern)->SetLimit(kPatternFieldLimit);
    SetItemText(apprule_ids::kPattern, pattern_);
    FillMaps();
    // Leaving in any other way than OK gives nothing: the caller's cancel.
    pattern_.clear();
    value_.clear();
}

// Dead-key maps only follow their dead keys; no application is given one.
void RulePrompt::FillMaps() {
    ui::ComboBox* maps = Combo(apprule_ids::kMap);
    maps->Add(config::kOffName);
    const std::uint8_t count = GETLOADEDMAPS();
    for (unsigned index = 1; index <= count; ++index) {
        const char* name = MAPBYINDEX(static_cast<std::uint8_t>(index));
        if (name[0] != '+') maps->Add(name);
    }
    int chosen = maps->FindExact(-1, value_);
    if (chosen == ui::kCbErr) chosen = maps->Count() > 1 ? 1 : 0;
    maps->SetCurSel(chosen);
}

void RulePrompt::StartPick() {
    focus_count_ = ZeltaLastApplication(nullptr, 0, nullptr, 0);
    SetItemText(apprule_ids::kPickNote, kWaiting);
    SetTimer(apprule_ids::kPickTimer, kPickPollMilliseconds);
}

void RulePrompt::Timer(int timer_id) {
    if (timer_id != apprule_ids::kPickTimer) return;
    if (ZeltaLastApplication(nullptr, 0, nullptr, 0) == focus_count_) return;
    KillTimer(apprule_ids::kPickTimer);
    TakePicked();
}

// The class names the application (WM_CLASS's second name: "firefox",
// "XTerm"), the instance often one of its windows; a Wayland app id comes as
// the instance alone.
void RulePrompt::TakePicked() {
    char instance[kNameCapacity];
    char class_name[kNameCapacity];
    ZeltaLastApplication(instance, sizeof instance, class_name, sizeof class_name);
    const std::string picked = class_name[0] != '\0' ? class_name : instance;
    SetItemText(apprule_ids::kPattern, picked);
    SetItemText(apprule_ids::kPickNote, std::string("Taken from the application ") + instance +
                                            (class_name[0] != '\0' && instance[0] != '\0'
                                                 ? std::string(" (class ") + class_name + ")."
                                                 : std::string(".")));
    if (!isActiveWindow()) ui::SetActiveWindow(this);
    FocusItem(apprule_ids::kPattern);
}

void RulePrompt::Ok() {
    const std::string pattern = ItemText(apprule_ids::kPattern);
    const Outcome refusal = check_(pattern);
    if (refusal.message) {
        const MessageBoxText& box = *refusal.message;
        ShowFittedMessageBox(box.caption.c_str(), box.text.c_str(), box.buttons.c_str());
        if (isVisible() && !isActiveWindow()) ui::SetActiveWindow(this);
        FocusItem(apprule_ids::kPattern);
        return;
    }
    KillTimer(apprule_ids::kPickTimer);
    pattern_ = pattern;
    value_ = Combo(apprule_ids::kMap)->Text();
    EndDialog(ui::kIdOk);
}

}  // namespace zelta::app
