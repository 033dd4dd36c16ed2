#include "editor/map_tool/map_tool.h"

#include <QFile>
#include <optional>
#include <string_view>
#include <utility>

#include "editor/app_rules/app_rules_dialog.h"
#include "editor/commands/config_file.h"
#include "editor/commands/map_commands.h"
#include "editor/dialogs/convert_offer.h"
#include "editor/dialogs/file_choosers.h"
#include "editor/dialogs/info_box.h"
#include "editor/dialogs/message_box.h"
#include "editor/dialogs/write_failure.h"
#include "editor/map_tool/name_prompts.h"
#include "editor/views/map_list.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_ops.h"
#include "resources/ids/map_tool_ids.h"
#include "resources/templates.h"

namespace zelta::app {

namespace {

namespace maptool_ids = resources::maptool_ids;

constexpr const char* kMapFilter = "Mapfiles (*.key):*.key";
constexpr const char* kExportName = "export.key";

// A file's name as the editor's widgets show it (they speak Windows-1252).
std::string Shown(std::string_view name) {
    return ui::ToAnsi(
        QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
}

// The question a command asks before it writes to a file that vanished or
// changed; it names the file, so it must be read whole.
std::uint16_t AskInBox(const MessageBoxText& box) {
    return ShowFittedMessageBox(box.caption.c_str(), box.text.c_str(), box.buttons.c_str());
}

// Shows the message and the info box an outcome holds; returns Tells().
bool Tell(const Outcome& outcome) {
    if (outcome.message) {
        const MessageBoxText& box = *outcome.message;
        ShowMessageBox(box.caption.c_str(), box.text.c_str(), box.buttons.c_str());
    }
    if (outcome.info) ShowInfoBox(outcome.info->text.c_str(), outcome.info->milliseconds);
    return outcome.Tells();
}

}  // namespace

MapTool::MapTool(ui::Dialog& owner, const std::string& config_path,
                 std::function<void()> refresh_owner)
    : ui::Dialog(resources::Template("MAPTOOL"), &owner),
      refresh_owner_(std::move(refresh_owner)),
      config_(config_path) {
    Route(maptool_ids::kNewMap, [this](int) { RunCommand(&MapTool::NewMap); });
    Route(maptool_ids::kRemove, [this](int) { RunCommand(&MapTool::Remove); });
    Route(maptool_ids::kImport, [this](int) { RunCommand(&MapTool::Import); });
    Route(maptool_ids::kExport, [this](int) { RunCommand(&MapTool::Export); });
    Route(maptool_ids::kRename, [this](int) { RunCommand(&MapTool::Rename); });
    Route(maptool_ids::kCopy, [this](int) { RunCommand(&MapTool::Copy); });
    Route(maptool_ids::kRules, [this](int) { OpenRules(); });
}

// A file that vanished or changed since the window showed it is told first
// (editor/commands/config_file.h). The file dialogs have no owner, and
// without a window manager nobody hands the keyboard back when a prompt
// closes: the tool takes it back itself.
void MapTool::RunCommand(void (MapTool::*command)()) {
    Outcome checked;
    const bool ready = ConfirmConfigFile(config_, ZeltaLibrary(), AskInBox, checked);
    Show(checked);
    if (ready) {
        (this->*command)();
        RememberConfigFile(config_);
    }
    if (isVisible() && !isActiveWindow()) ui::SetActiveWindow(this);
}

void MapTool::SetupWindow() {
    RefillList();
    // The list takes the keyboard on its first row: chosen, so that Remove,
    // Rename, Copy and Export act on the row a screen reader announces.
    ui::ListBox* list = List(maptool_ids::kMapList);
    if (list->Count() > 0) list->SetCurSel(0);
}

void MapTool::RefillList() {
    FillMapList(*List(maptool_ids::kMapList), false);
}

void MapTool::Show(const Outcome& outcome) {
    Tell(outcome);
    if (outcome.write_failed) ReportWriteFailure();
    if (!outcome.maps_reloaded) return;
    RefillList();
    refresh_owner_();
}

bool MapTool::SelectedName(std::string& name) const {
    ui::ListBox* list = List(maptool_ids::kMapList);
    int selected = list->CurSel();
    if (selected == ui::kLbErr) return false;
    name = list->Text(selected);
    return true;
}

bool MapTool::AskName() {
    answer_.clear();
    answer_ = AskNameWithPrompt(this, prompt_);
    return !answer_.empty();
}

bool MapTool::AskStorableName() {
    while (AskName()) {
        if (!Tell(RefuseMapName(answer_, ZeltaLibrary().Encoding()))) return true;
    }
    return false;
}

bool MapTool::AskNewName() {
    while (AskName()) {
        if (!Tell(RefuseNewMapName(config_, ZeltaLibrary(), answer_))) return true;
    }
    return false;
}

bool MapTool::AskFromList(const std::vector<std::string>& names) {
    answer_.clear();
    answer_ = AskFromListWithPrompt(this, prompt_, names);
    return !answer_.empty();
}

void MapTool::NewMap() {
    prompt_ = "Specify a name for the new map";
    if (!AskNewName()) return;
    Show(app::NewMap(config_, ZeltaLibrary(), answer_));
}

void MapTool::Remove() {
    if (!SelectedName(answer_)) return;
    MessageBoxText question = RemoveQuestion(answer_);
    if (ShowMessageBox(question.caption.c_str(), question.text.c_str(), question.buttons.c_str()) !=
        1) {
        return;
    }
    Show(RemoveMap(config_, ZeltaLibrary(), answer_));
}

void MapTool::Import() {
    ChosenFile file = ChooseOpenFile(kMapFilter);
    if (file.empty()) return;
    if (Tell(RefuseImportFile(file.path, Shown(file.Name())))) return;
    prompt_ = "Choose a map to import";
    const std::vector<ImportableMap> maps =
        ImportableMapsShown(file.path, ZeltaLibrary().Encoding());
    std::vector<std::string> shown;
    for (const ImportableMap& map : maps) shown.push_back(map.shown);
    if (!AskFromList(shown)) return;
    const std::string shown_name = answer_;
    for (const ImportableMap& map : maps) {
        if (map.shown == shown_name) picked_name_ = map.listed;
    }
    if (Tell(RefuseEmptyMap(file.path, picked_name_, "import"))) return;
    if (!ClearImport(file.path, shown_name)) return;
    prompt_ = "Specify a name for the imported map";
    if (!AskNewName()) return;
    Show(ImportMap(config_, ZeltaLibrary(), file.path, picked_name_, answer_));
}

// A map whose characters the file's Windows-1252 lacks comes in once the
// file is UTF-8: the user is asked, as when typing such a character.
bool MapTool::ClearImport(const std::string& source, const std::string& shown_name) {
    const std::optional<ImportObstacle> obstacle =
        FindImportObstacle(config_, source, picked_name_, shown_name);
    if (!obstacle) return true;
    if (obstacle->misfit && OfferConversionToUtf8(config_.c_str(), "The map " + shown_name)) {
        Show(ConvertedToUtf8(config_, ZeltaLibrary()));
        return true;
    }
    const MessageBoxText& box = obstacle->refusal;
    ShowFittedMessageBox(box.caption.c_str(), box.text.c_str(), box.buttons.c_str());
    return false;
}

void MapTool::Export() {
    if (!SelectedName(picked_name_)) return;
    if (Tell(RefuseEmptyMap(config_, picked_name_, "export"))) return;
    ChosenFile file = ChooseSaveFile(kExportName, kMapFilter);
    if (file.empty()) return;
    if (Tell(RefuseExportFile(file.path, Shown(file.Name())))) return;
    prompt_ = "Specify a name for " + picked_name_ + " in " + Shown(file.Name());
    if (!AskStorableName()) return;
    Show(ExportMap(config_, ZeltaLibrary(), picked_name_, file.path, answer_));
}

void MapTool::Rename() {
    if (!SelectedName(picked_name_)) return;
    prompt_ = "Specify a new name for " + picked_name_ + "!";
    if (!AskNewName()) return;
    Show(RenameMap(config_, ZeltaLibrary(), picked_name_, answer_));
}

void MapTool::Copy() {
    if (!SelectedName(picked_name_)) return;
    prompt_ = "Copy " + picked_name_ + " to:";
    if (!AskNewName()) return;
    Show(CopyMap(config_, ZeltaLibrary(), picked_name_, answer_));
}

// Its commands check the file themselves, one at a time.
void MapTool::OpenRules() {
    {
        AppRulesDialog rules(this, config_, refresh_owner_);
        rules.Execute();
    }
    if (isVisible() && !isActiveWindow()) ui::SetActiveWindow(this);
}

}  // namespace zelta::app
