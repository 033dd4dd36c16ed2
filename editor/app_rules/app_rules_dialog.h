// The dialog "Application rules" APPRULES: the rules of section Applications
// in their order, each with the map it gives and a mark when it names no
// loaded map, is never used because an earlier rule matches all it matches,
// or is ignored for another reason; the chosen rule's problem in words below
// the list. Add and Change ask with the prompt APPRULE; Remove, Move up and
// Move down act on the chosen rule.
//
// Every command writes the file at once, as one atomic write, and the
// library reloads (editor/commands/app_rule_commands.h), as in the map tool:
// "< Back" (or Escape) closes the dialog with nothing left to save or lose.
// After a reload the dialog refills its list and redraws the main window
// (refresh_owner). The map tool opens it (its button Rules).
//
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/commands/app_rule_commands.h"
#include "platform/ui/dialog.h"

namespace zelta::app {

class AppRulesDialog : public ui::Dialog {
    Q_OBJECT

  public:
    // REQUIRES: config_path outlives the dialog.
    AppRulesDialog(QWidget* owner, const std::string& config_path,
                   std::function<void()> refresh_owner);

    // The texts of a rule's row: pattern, tab, map, and a tab and its mark.
    static std::string RowText(const RuleRow& row);

  protected:
    void SetupWindow() override;

  private:
    // Runs a command on the file as the map tool does: a file that vanished
    // or changed is told first; the dialog has the keyboard afterwards.
    void RunCommand(void (AppRulesDialog::*command)());
    void Add();
    void Change();
    void Remove();
    void MoveUp();
    void MoveDown();
    void Move(int step);

    // Asks for a rule (RulePrompt); false when cancelled.
    bool AskRule(const std::string& pattern, const std::string& value, const std::string& changing);
    // The chosen row, or -1.
    int Chosen() const;
    // Fills the list from the file and chooses the row of pattern, else the
    // row at index (the nearest one).
    void RefillList(const std::string& pattern, int index);
    void ShowProblem();
    void Show(const Outcome& outcome, const std::string& pattern);

    std::function<void()> refresh_owner_;
    const std::string& config_;
    std::vector<RuleRow> rows_;
    std::string answer_pattern_;
    std::string answer_value_;
};

}  // namespace zelta::app
