#include "editor/map_tool/map_tool.h"

#include <QFile>
#include <string_view>
#include <utility>

#include "common/texts.h"
#include "config/copy_map_section.h"
#include "config/exchange_file.h"
#include "config/find_map_selector.h"
#include "config/key_list.h"
#include "config/map_names.h"
#include "config/write_failure.h"
#include "editor/commands/switch_map.h"
#include "editor/dialogs/file_choosers.h"
#include "editor/dialogs/info_box.h"
#include "editor/dialogs/message_box.h"
#include "editor/dialogs/write_failure.h"
#include "editor/map_tool/name_prompts.h"
#include "editor/views/map_list.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_ops.h"
#include "resources/ids/map_tool_ids.h"
#include "resources/templates.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

namespace maptool_ids = resources::maptool_ids;
using config::ExchangeFileCheck;
using config::ExchangeFileProblem;

constexpr const char* kMapFilter = "Mapfiles (*.key):*.key";
constexpr const char* kExportName = "export.key";
constexpr const char* kCaption = "Mirla - Maptool";
constexpr const char* kOkButton = "OK";
constexpr const char* kMapExists = "That map exists!";
constexpr unsigned kMapExistsMilliseconds = 1000;
// Bounds the clean-up of Selectors entries, should a delete not take.
constexpr int kMostSelectors = config::kSelectorKeysCapacity / 2;

// A file's name as the editor's widgets show it (they speak Windows-1252).
std::string Shown(std::string_view name) {
    return ui::ToAnsi(
        QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
}

bool Write(const char* section, const char* key, const char* value, const char* file) {
    return profile::WritePrivateProfileString(section, key, value, file);
}

// Tells why name cannot be a map; false when it can.
bool RefuseName(const std::string& name) {
    if (config::IsStorableMapName(name.c_str())) return false;
    std::string message =
        config::IsReservedSectionName(name.c_str())
            ? "\r\n\"" + name + "\" is a section of the configuration file, not a map.\r\n\r\n" +
                  "Please give another name."
            : "\"" + name + "\" cannot be a map name.\r\n" +
                  "Use up to 15 characters; no [ ] = or control characters, no spaces at the "
                  "ends, no ; or # in front.";
    ShowMessageBox(kCaption, message.c_str(), kOkButton);
    return true;
}

std::string ProblemText(const ExchangeFileCheck& check, bool exporting) {
    switch (check.problem) {
        case ExchangeFileProblem::kNone:
            return {};
        case ExchangeFileProblem::kMissing:
            return "There is no such file:";
        case ExchangeFileProblem::kFolder:
            return "This is a folder, not a map file:";
        case ExchangeFileProblem::kNotAFile:
            return "This is no ordinary file, so it holds no maps:";
        case ExchangeFileProblem::kUnreadable:
            return "Mirla cannot read this file (" + check.reason + "):";
        case ExchangeFileProblem::kEmpty:
            return "This file is empty; it holds no maps:";
        case ExchangeFileProblem::kBinary:
            return exporting ? "This is no map file (it is not text); Mirla leaves it alone:"
                             : "This is no map file (it is not text):";
        case ExchangeFileProblem::kNoMaps:
            return exporting ? "This file lists no maps, so it is no map file; Mirla leaves it "
                               "alone:"
                             : "This file lists no maps (it has no MAPS section):";
    }
    return {};
}

// Shows what is wrong with the chosen file; false when nothing is.
bool RefuseFile(const ExchangeFileCheck& check, const ChosenFile& file, bool exporting) {
    if (check.problem == ExchangeFileProblem::kNone) return false;
    std::string message = "\r\n" + ProblemText(check, exporting) + "\r\n" + Shown(file.Name());
    ShowMessageBox(kCaption, message.c_str(), kOkButton);
    return true;
}

// A map without any key line copies nothing: says so before the user names
// anything. False when the map has keys.
bool RefuseEmptyMap(const char* file, const std::string& map, const char* what) {
    if (!config::ReadKeyNames(file, map.c_str(), config::kSectionKeysCapacity).empty()) {
        return false;
    }
    std::string message = "\r\n" + map + " holds no keys: there is nothing to " + what + ".";
    ShowMessageBox(kCaption, message.c_str(), kOkButton);
    return true;
}

// Counts the write failures that the configuration operations tell of,
// passing each on to the notice the program installed.
class WriteFailureWatch {
  public:
    WriteFailureWatch() {
        previous_ = config::SetWriteFailureReporter([this](const char* file) {
            ++failures_;
            if (previous_) previous_(file);
        });
    }
    ~WriteFailureWatch() { config::SetWriteFailureReporter(std::move(previous_)); }
    WriteFailureWatch(const WriteFailureWatch&) = delete;
    WriteFailureWatch& operator=(const WriteFailureWatch&) = delete;
    int failures() const { return failures_; }

  private:
    config::WriteFailureReporter previous_;
    int failures_ = 0;
};

// Deletes every Selectors entry that names map index (the first one is all
// the editor ever writes; a hand-edited file may have more).
void DeleteSelectors(std::uint8_t index, const char* config_file) {
    if (index == 0) return;
    for (int i = 0; i < kMostSelectors; ++i) {
        char key[config::kKeyCodeCapacity];
        config::FindMapSelector(key, sizeof key, index, config_file);
        if (key[0] == '\0' || !Write(config::kSectionSelectors, key, nullptr, config_file)) return;
    }
}

// Points every Selectors entry that names map index at new_name.
void RepointSelectors(std::uint8_t index, const std::string& new_name, const char* config_file) {
    if (index == 0) return;
    for (int i = 0; i < kMostSelectors; ++i) {
        char key[config::kKeyCodeCapacity];
        config::FindMapSelector(key, sizeof key, index, config_file);
        if (key[0] == '\0' ||
            !Write(config::kSectionSelectors, key, new_name.c_str(), config_file)) {
            return;
        }
    }
}

// Whether MAPS of file lists name, however many maps stand before it.
bool Listed(const char* file, const std::string& name) {
    return profile::Open(file)->FindEntry(config::kSectionMaps, name.c_str()) != nullptr;
}

// Whether section of file holds count valid key lines and MAPS lists it: a
// copy that arrived whole.
bool CopyArrived(const char* file, const std::string& section, std::uint16_t count) {
    if (!Listed(file, section)) return false;
    std::uint16_t valid = 0;
    for (const std::string& name :
         config::ReadKeyNames(file, section.c_str(), config::kSectionKeysCapacity)) {
        std::uint8_t scan = 0;
        std::uint8_t modifiers = 0;
        if (DECODE(name.c_str(), &scan, &modifiers) == 0) ++valid;
    }
    return valid == count;
}

}  // namespace

MapTool::MapTool(ui::Dialog& owner, const std::string& config_path,
                 std::function<void()> refresh_owner)
    : ui::Dialog(resources::Template("MAPTOOL"), &owner),
      refresh_owner_(std::move(refresh_owner)),
      config_(config_path.c_str()) {
    Route(maptool_ids::kNewMap, [this](int) { RunCommand(&MapTool::NewMap); });
    Route(maptool_ids::kRemove, [this](int) { RunCommand(&MapTool::Remove); });
    Route(maptool_ids::kImport, [this](int) { RunCommand(&MapTool::Import); });
    Route(maptool_ids::kExport, [this](int) { RunCommand(&MapTool::Export); });
    Route(maptool_ids::kRename, [this](int) { RunCommand(&MapTool::Rename); });
    Route(maptool_ids::kCopy, [this](int) { RunCommand(&MapTool::Copy); });
}

// The file dialogs have no owner, and without a window manager nobody hands
// the keyboard back when a prompt closes: the tool takes it back itself.
void MapTool::RunCommand(void (MapTool::*command)()) {
    (this->*command)();
    if (isVisible() && !isActiveWindow()) ui::SetActiveWindow(this);
}

void MapTool::SetupWindow() {
    RefillList();
}

void MapTool::RefillList() {
    FillMapList(*List(maptool_ids::kMapList), false);
}

void MapTool::ReloadAndRefresh() {
    LOADMAPS();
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
        if (!RefuseName(answer_)) return true;
    }
    return false;
}

// A name is taken when a loaded map has it, and also when MAPS lists it
// beyond the maps the library loads: a copy under it would replace that map.
bool MapTool::AskNewName() {
    while (AskStorableName()) {
        if (INDEXBYMAP(answer_.c_str()) == 0 && !Listed(config_, answer_)) return true;
        ShowInfoBox(kMapExists, kMapExistsMilliseconds);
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
    if (!Write(config::kSectionMaps, answer_.c_str(), "", config_)) ReportWriteFailure();
    ReloadAndRefresh();
}

void MapTool::Remove() {
    if (!SelectedName(answer_)) return;
    prompt_ = "\r\n\r\nYou will permanently lose all the information coded in " + answer_;
    if (ShowMessageBox("Are You Sure ?", prompt_.c_str(), "Remove,No. Just kidding") != 1) return;
    DeleteSelectors(INDEXBYMAP(answer_.c_str()), config_);
    if (!Write(answer_.c_str(), nullptr, nullptr, config_)) ReportWriteFailure();
    Write(config::kSectionMaps, answer_.c_str(), nullptr, config_);
    LOADMAPS();
    RefillList();
    SwitchMap(0);
    refresh_owner_();
}

void MapTool::Import() {
    ChosenFile file = ChooseOpenFile(kMapFilter);
    if (file.empty()) return;
    if (RefuseFile(config::CheckImportFile(file.path.c_str()), file, false)) return;
    prompt_ = "Choose a map to import";
    std::vector<std::string> names =
        config::ReadKeyNames(file.path.c_str(), config::kSectionMaps, config::kMapListCapacity);
    if (!AskFromList(names)) return;
    picked_name_ = answer_;
    if (RefuseEmptyMap(file.path.c_str(), picked_name_, "import")) return;
    prompt_ = "Specify a name for the imported map";
    if (!AskNewName()) return;
    config::CopyMapSection(file.path.c_str(), picked_name_.c_str(), config_, answer_.c_str());
    ReloadAndRefresh();
}

void MapTool::Export() {
    if (!SelectedName(picked_name_)) return;
    if (RefuseEmptyMap(config_, picked_name_, "export")) return;
    ChosenFile file = ChooseSaveFile(kExportName, kMapFilter);
    if (file.empty()) return;
    if (RefuseFile(config::CheckExportFile(file.path.c_str()), file, true)) return;
    prompt_ = "Specify a name for " + picked_name_ + " in " + Shown(file.Name());
    if (!AskStorableName()) return;
    config::CopyMapSection(config_, picked_name_.c_str(), file.path.c_str(), answer_.c_str());
    // Exported into the configuration file itself: its maps changed.
    if (config::SameFile(file.path.c_str(), config_)) ReloadAndRefresh();
}

// The old map goes only once its copy is there: a copy that failed half-way
// (a full disk) must not take the map with it.
void MapTool::Rename() {
    if (!SelectedName(picked_name_)) return;
    prompt_ = "Specify a new name for " + picked_name_ + "!";
    if (!AskNewName()) return;
    WriteFailureWatch watch;
    std::uint16_t count =
        config::CopyMapSection(config_, picked_name_.c_str(), config_, answer_.c_str());
    if (count == 0) Write(config::kSectionMaps, answer_.c_str(), "", config_);
    if (!CopyArrived(config_, answer_, count)) {
        if (watch.failures() == 0) ReportWriteFailure();
        ReloadAndRefresh();
        return;
    }
    RepointSelectors(INDEXBYMAP(picked_name_.c_str()), answer_, config_);
    Write(picked_name_.c_str(), nullptr, nullptr, config_);
    Write(config::kSectionMaps, picked_name_.c_str(), nullptr, config_);
    // The renamed map moves to the end of the map order, so the maps after
    // its old place move up: the current map is kept by its name, not by a
    // number that now names another map.
    std::uint8_t current = GETSELECTED();
    std::string current_name = current == 0 ? std::string() : MAPBYINDEX(current);
    if (current != 0 && EqualNames(current_name.c_str(), picked_name_.c_str())) {
        current_name = answer_;
    }
    LOADMAPS();
    if (current != 0) SwitchMap(INDEXBYMAP(current_name.c_str()));
    RefillList();
    refresh_owner_();
}

void MapTool::Copy() {
    if (!SelectedName(picked_name_)) return;
    prompt_ = "Copy " + picked_name_ + " to:";
    if (!AskNewName()) return;
    Write(config::kSectionMaps, answer_.c_str(), "", config_);
    config::CopyMapSection(config_, picked_name_.c_str(), config_, answer_.c_str());
    ReloadAndRefresh();
}

}  // namespace zelta::app
