// The map tool: the modal dialog MAPTOOL in which the user creates, removes,
// renames and copies whole maps and carries them to and from map exchange
// files. The commands themselves are in editor/commands/map_commands.h; the
// tool asks for names, maps and files, shows what the commands tell, and
// after a reload refills its list and redraws the main window
// (refresh_owner). The main window opens it (MainWindow::OpenMapTool).
//
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace zelta::app {

struct Outcome;

class MapTool : public ui::Dialog {
    Q_OBJECT
  public:
    // REQUIRES: config_path outlives the tool.
    MapTool(ui::Dialog& owner, const std::string& config_path, std::function<void()> refresh_owner);

  protected:
    void SetupWindow() override;

  private:
    // Runs a command, then gives the tool the keyboard again.
    void RunCommand(void (MapTool::*command)());
    void NewMap();
    void Remove();
    void Import();
    void Export();
    void Rename();
    void Copy();
    // The dialog Application rules (editor/app_rules/).
    void OpenRules();

    // The prompts: answer_ is what they gave, empty when cancelled.
    bool AskName();
    // AskName until the name is storable and no map has it yet.
    bool AskNewName();
    // AskName until the name is storable (an exchange file's map).
    bool AskStorableName();
    bool AskFromList(const std::vector<std::string>& names);
    // Whether picked_name_ of the exchange file source may be imported: a
    // character the file lacks is offered a conversion to UTF-8; on No, or
    // for lines that are not UTF-8, the user is told why not.
    bool ClearImport(const std::string& source, const std::string& shown_name);

    // The selected map of the list; false when none is selected.
    bool SelectedName(std::string& name) const;
    void RefillList();
    // Shows what a command left to show and, after a reload, refills the
    // list and redraws the main window.
    void Show(const Outcome& outcome);

    std::function<void()> refresh_owner_;
    const std::string& config_;
    std::string answer_;
    std::string picked_name_;
    std::string prompt_;
};

}  // namespace zelta::app
