// Editing one key of the current map: capture by pressing, the current-key
// view, the key lists as one table, the character picker, and the commands
// Add, Make Map Selector, Remove and Kill.
//
// Every command writes the configuration file first and then has the library
// reload what changed, so the library's maps follow the file. A write that
// fails leaves the file as it was (the profile functions replace it whole or
// not at all) and is reported with the write-failure notice where the user
// would otherwise believe the change made.
#include <cstring>
#include <string>

#include "common/texts.h"
#include "config/find_map_selector.h"
#include "config/map_names.h"
#include "editor/ask_dead/ask_dead.h"
#include "editor/dialogs/message_box.h"
#include "editor/dialogs/write_failure.h"
#include "editor/keys/key_names.h"
#include "editor/main_window/click_focus.h"
#include "editor/main_window/key_list_link.h"
#include "editor/main_window/main_window.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/fonts.h"
#include "platform/ui/list_box.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

constexpr const char* kSelectorText = " Selector!";
// The key field shows at most 9 characters of a key's name.
constexpr int kKeyFieldNameCapacity = 10;
// The picker's entry i holds the character i + 33.
constexpr int kFirstPickerCharacter = 33;
constexpr int kModifierBoxes[] = {main_ids::kShiftBox, main_ids::kCtrlBox, main_ids::kAltBox};

constexpr const char* kTooLongCaption = "Text too long";
constexpr const char* kTooLongMessage =
    "\r\nThis replacement text cannot be stored: each space and each backslash counts "
    "twice, and the stored text holds at most 79 characters.\r\n\r\nNothing was changed.";
constexpr const char* kBadNameCaption = "Bad map name";
constexpr const char* kBadNameMessage =
    "\r\nA dead key's map name may not contain \",\", \"=\", \"[\", \"]\" or control "
    "characters, and may not be the name of a section of the settings.\r\n\r\n"
    "Nothing was changed.";
constexpr const char* kOkButton = "OK";

bool Write(const char* section, const char* key, const char* value, const std::string& file) {
    return profile::WritePrivateProfileString(section, key, value, file.c_str());
}

std::string Read(const char* section, const char* key, const std::string& file) {
    char value[config::kValueCapacity];
    profile::GetPrivateProfileString(section, key, "", value, sizeof value, file.c_str());
    return value;
}

// The stored form of text in a buffer of the capacity that the library reads
// back; false when it does not fit (STRCODE then gives the empty text).
bool Escape(const char* text, char (&stored)[config::kValueCapacity]) {
    std::strncpy(stored, text, sizeof stored - 1);
    stored[sizeof stored - 1] = '\0';
    STRCODE(stored, static_cast<std::int16_t>(sizeof stored));
    return stored[0] != '\0' || text[0] == '\0';
}

bool FitsStored(const char* text) {
    char stored[config::kValueCapacity];
    return Escape(text, stored);
}

}  // namespace

// --- Set-up ---

void MainWindow::RouteKeyEditing() {
    Route(main_ids::kKeyField, [this](int code) { KeyFieldNotify(code); });
    RouteCommand(main_ids::kCaptureCommand, [this](int code) { Capture(code); });
    for (int box : kModifierBoxes) {
        Route(box, [this](int) { RefreshView(ViewPart::kCurrentKey); });
    }
    Route(main_ids::kKeyList, [this](int code) { SyncKeyLists(main_ids::kKeyList, code); });
    Route(main_ids::kTextList, [this](int code) { SyncKeyLists(main_ids::kTextList, code); });
    Route(main_ids::kCharacterPicker, [this](int code) { PickCharacter(code); });
    Route(main_ids::kAdd, [this](int) { AddAssignment(); });
    Route(main_ids::kMakeSelector, [this](int) { MakeMapSelector(); });
    Route(main_ids::kRemove, [this](int) { RemoveAssignment(); });
    Route(main_ids::kKill, [this](int) { MakeDeadKey(); });
}

void MainWindow::SetupKeyEditing() {
    key_list_link_ =
        std::make_unique<KeyListLink>(*List(main_ids::kKeyList), *List(main_ids::kTextList));
    // Clicking the key field of an inactive window must start capture there.
    click_focus_ = new ClickFocus(*this);
    // The key field shows only what the current-key view writes: a key that
    // reached it before capture mode took hold, or a paste, must not change it.
    ui::Edit* key_field = EditItem(main_ids::kKeyField);
    key_field->setReadOnly(true);
    key_field->setAttribute(Qt::WA_InputMethodEnabled, false);
}

// --- Capture ---

// Capture mode lasts exactly as long as the key field has the focus, which it
// also loses when the window is deactivated, so keys pressed in other
// programs are never captured.
void MainWindow::KeyFieldNotify(int code) {
    if (code == ui::kEnSetFocus) SETDEMO(1);
    if (code == ui::kEnKillFocus) SETDEMO(0);
}

// The notification carries nothing: the key is the one the library holds now.
void MainWindow::Capture(int code) {
    if (code != main_ids::kCaptureCode) return;
    std::uint16_t captured = GETSCAN();
    current_scan_ = static_cast<std::uint8_t>(captured & 0xFF);
    SetModifierBoxes((captured >> 8) & 7u);
    RefreshView(ViewPart::kCurrentKey);
}

unsigned MainWindow::ModifierIndex() const {
    unsigned index = 0;
    for (unsigned bit = 0; bit < 3; ++bit) {
        if (Check(kModifierBoxes[bit])->GetCheck() == ui::kChecked) index |= 1u << bit;
    }
    return index;
}

void MainWindow::SetModifierBoxes(unsigned modifier_index) {
    for (unsigned bit = 0; bit < 3; ++bit) {
        Check(kModifierBoxes[bit])->SetCheck((modifier_index >> bit) & 1u);
    }
}

std::string MainWindow::CurrentKeyCode() const {
    char key_code[config::kKeyCodeCapacity];
    CODE(key_code, current_scan_, static_cast<std::uint8_t>(ModifierIndex()));
    return key_code;
}

// --- The current-key view ---

void MainWindow::RefreshCurrentKey() {
    QFont font = small_font_;
    SetItemText(main_ids::kKeyField, KeyName(current_scan_, kKeyFieldNameCapacity));
    std::string key_code = CurrentKeyCode();
    std::string map = MAPBYINDEX(GETSELECTED());
    char text[config::kValueCapacity];
    profile::GetPrivateProfileString(map.c_str(), key_code.c_str(), "", text, sizeof text,
                                     config_path_.c_str());
    STRDECODE(text);
    SetItemText(main_ids::kTextEdit, text);
    if (IsLoadedDeadKey(text)) font = ui::SystemFont();
    if (!Read(config::kSectionSelectors, key_code.c_str(), config_path_).empty()) {
        font = ui::SystemFont();
        SetItemText(main_ids::kTextEdit, kSelectorText);
    }
    SetItemFont(main_ids::kTextEdit, font);
}

// --- The key lists as one table ---

void MainWindow::SyncKeyLists(int changed_id, int code) {
    if (code != ui::kLbnSelChange) return;
    ui::ListBox* keys = List(main_ids::kKeyList);
    ui::ListBox* changed = List(changed_id);
    ui::ListBox* other =
        List(changed_id == main_ids::kKeyList ? main_ids::kTextList : main_ids::kKeyList);
    int top = changed->TopIndex();
    int selection = changed->CurSel();
    if (selection == ui::kLbErr) return;
    other->SetCurSel(selection);
    other->SetTopIndex(top);
    std::uint32_t data = keys->ItemData(selection);
    SetModifierBoxes(data & 7u);
    current_scan_ = static_cast<std::uint8_t>((data >> 16) & 0xFF);
    RefreshView(ViewPart::kCurrentKey);
}

// --- The character picker ---

void MainWindow::PickCharacter(int code) {
    if (code != ui::kCbnSelChange) return;
    int selection = Combo(main_ids::kCharacterPicker)->CurSel();
    if (selection == ui::kCbErr) return;
    char character[2] = {static_cast<char>(selection + kFirstPickerCharacter), '\0'};
    EditItem(main_ids::kTextEdit)->ReplaceSelection(character);
}

// --- Commands ---

void MainWindow::AddAssignment() {
    char text[config::kValueCapacity];
    GetItemText(main_ids::kTextEdit, text, sizeof text);
    const std::uint8_t selected = GETSELECTED();
    const std::string map = MAPBYINDEX(selected);
    if (selected == 0 && !selector_mode_) return;
    if (current_scan_ == 0) return;
    const std::string key_code = CurrentKeyCode();

    if (selector_mode_) {
        // The new hotkey goes in before the old one goes, so that a failed
        // write never leaves the map without its hotkey.
        char old_key[config::kKeyCodeCapacity];
        config::FindMapSelector(old_key, sizeof old_key, selected, config_path_.c_str());
        if (!Write(config::kSectionSelectors, key_code.c_str(), map.c_str(), config_path_)) {
            ReportWriteFailure();
        } else if (old_key[0] != '\0' && !EqualNames(old_key, key_code.c_str())) {
            Write(config::kSectionSelectors, old_key, nullptr, config_path_);
        }
        SetItemText(main_ids::kTextEdit, kSelectorText);
        LOADAMAP(0);
    } else {
        // A text whose stored form does not fit would be stored empty.
        char stored[config::kValueCapacity];
        if (!Escape(text, stored)) {
            ShowMessageBox(kTooLongCaption, kTooLongMessage, kOkButton);
            return;
        }
        const char* value = text[0] == '\0' ? nullptr : stored;
        if (!Write(map.c_str(), key_code.c_str(), value, config_path_)) ReportWriteFailure();
        LOADAMAP(selected);
    }
    RefreshView(ViewPart::kKeyLists);
}

void MainWindow::MakeMapSelector() {
    selector_mode_ = true;
    AddAssignment();
    selector_mode_ = false;
    RefreshView(ViewPart::kSelectorLabel);
}

// A key that is a selector and also assigned in the current map loses its
// selector first; a second Remove deletes the assignment.
void MainWindow::RemoveAssignment() {
    const std::string key_code = CurrentKeyCode();
    if (!Read(config::kSectionSelectors, key_code.c_str(), config_path_).empty()) {
        if (!Write(config::kSectionSelectors, key_code.c_str(), nullptr, config_path_)) {
            ReportWriteFailure();
        }
        LOADAMAP(0);
        RefreshView(ViewPart::kSelectorLabel);
    } else {
        const std::uint8_t selected = GETSELECTED();
        const std::string map = MAPBYINDEX(selected);
        if (!Write(map.c_str(), key_code.c_str(), nullptr, config_path_)) ReportWriteFailure();
        LOADAMAP(selected);
    }
    RefreshView(ViewPart::kKeyLists);
    RefreshView(ViewPart::kCurrentKey);
}

// Kill on a dead key offers its name and its default text, which is all that
// follows the first comma, as the library types it.
void MainWindow::MakeDeadKey() {
    if (GETSELECTED() == 0 || current_scan_ == 0) return;
    char text[config::kValueCapacity];
    GetItemText(main_ids::kTextEdit, text, sizeof text);
    std::string name;
    std::string default_text;
    if (text[0] == '+') {
        const char* comma = std::strchr(text, ',');
        const char* end = comma != nullptr ? comma : text + std::strlen(text);
        name.assign(static_cast<const char*>(text) + 1, end);
        if (comma != nullptr) default_text = comma + 1;
    }

    dialog_open_ = true;
    AskDead ask(this, name, default_text);
    ask.Execute();
    dialog_open_ = false;

    char typed[config::kMapNameLength + 1];
    std::strncpy(typed, ask.Name().c_str(), sizeof typed - 1);
    typed[sizeof typed - 1] = '\0';
    TrimSpaces(typed);
    if (typed[0] == '\0') return;
    const std::string map = std::string("+") + typed;
    std::string dead_text = map;
    if (!ask.DefaultText().empty()) dead_text += "," + ask.DefaultText();
    // A comma would end the name where the library reads it.
    if (!config::IsStorableMapName(map.c_str()) || map.find(',') != std::string::npos) {
        ShowMessageBox(kBadNameCaption, kBadNameMessage, kOkButton);
        return;
    }
    if (!FitsStored(dead_text.c_str())) {
        ShowMessageBox(kTooLongCaption, kTooLongMessage, kOkButton);
        return;
    }
    Write(config::kSectionMaps, map.c_str(), "", config_path_);
    SetItemText(main_ids::kTextEdit, dead_text);
    AddAssignment();
    LOADMAPS();
    RefreshView(ViewPart::kAll);
}

}  // namespace zelta::app
