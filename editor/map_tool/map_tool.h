// The map tool: the modal dialog MAPTOOL in which the user creates, removes,
// renames and copies whole maps and carries them to and from map exchange
// files. Every command writes the configuration file first, then has the
// library reload all maps, refills the tool's list and redraws the main
// window (refresh_owner). The main window opens it (MainWindow::OpenMapTool).
//
// A map lives in three places: its key in MAPS, its section, and the
// Selectors entries that name it; Remove and Rename keep the three in step.
// Names are carried whole: a dead-key map's 16 characters, and longer names
// from a hand-edited file, are never cut.
//
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace zelta::app {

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

    // The prompts: Answer() is what they gave, empty when cancelled.
    bool AskName();
    // AskName until the name is storable and no map has it yet.
    bool AskNewName();
    // AskName until the name is storable (an exchange file's map).
    bool AskStorableName();
    bool AskFromList(const std::vector<std::string>& names);

    // The selected map of the list; false when none is selected.
    bool SelectedName(std::string& name) const;
    void RefillList();
    void ReloadAndRefresh();

    std::function<void()> refresh_owner_;
    const char* config_;
    std::string answer_;
    std::string picked_name_;
    std::string prompt_;
};

}  // namespace zelta::app
