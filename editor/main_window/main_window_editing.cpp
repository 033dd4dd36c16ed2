// Editing one key of the current map: capture by pressing, the current-key
// view, the key lists as one table, the character picker, the commands Add,
// Make Map Selector, Remove and Kill, and the offer to convert the file to
// UTF-8 when a field is given a character that Windows-1252 lacks.
//
// The commands themselves are in editor/commands/key_commands.h: the window
// asks (ASKDEAD) and shows what they leave to show. Each runs through
// RunOnConfigFile (editor/commands/config_file.h), which asks first when the
// file vanished or changed since the window showed it.
#include <string>

#include "editor/ask_dead/ask_dead.h"
#include "editor/commands/config_file.h"
#include "editor/commands/key_commands.h"
#include "editor/dialogs/convert_offer.h"
#include "editor/dialogs/message_box.h"
#include "editor/dialogs/write_failure.h"
#include "editor/keys/key_names.h"
#include "editor/main_window/click_focus.h"
#include "editor/main_window/key_list_link.h"
#include "editor/main_window/keyboard_navigation.h"
#include "editor/main_window/main_window.h"
#include "editor/views/key_list_entries.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/fonts.h"
#include "platform/ui/list_box.h"
#include "platform/ui/read_only_edit_accessible.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

// The key field shows at most 9 characters of a key's name.
constexpr int kKeyFieldNameCapacity = 10;
// The picker's entry i holds the character i + 33.
constexpr int kFirstPickerCharacter = 33;
constexpr int kModifierBoxes[] = {main_ids::kShiftBox, main_ids::kCtrlBox, main_ids::kAltBox};

// The question a command asks before it writes to a file that vanished or
// changed; it names the file, so it must be read whole.
std::uint16_t AskInBox(const MessageBoxText& box) {
    return ShowFittedMessageBox(box.caption.c_str(), box.text.c_str(), box.buttons.c_str());
}

std::string Read(const char* section, const char* key, const std::string& file) {
    char value[config::kValueCapacity];
    profile::GetPrivateProfileString(section, key, "", value, sizeof value, file.c_str());
    return value;
}

// The replacement text field as Add and Kill take it: 79 characters, as the
// library holds them.
std::string FieldText(const ui::Dialog& window) {
    return ui::FirstCharacters(window.ItemText(main_ids::kTextEdit), config::kValueCapacity - 1);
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
    ui::ExposeReadOnlyEdit(key_field, kKeyFieldShortcut);
    // A read-only field says nothing of how it is used.
    key_field->setAccessibleDescription(QStringLiteral("Press a key to choose it; Alt+K"));
    // Every field of the editor's windows, the map tool's and ASKDEAD's too.
    ui::Edit::SetEncodingOffer([this] { return TakeUtf8(); });
}

// --- A character Windows-1252 lacks ---

// The field keeps what the user typed or pasted once the toolkit is UTF-8;
// the views show the same characters as before, read anew from the
// converted file. The current key's field is left alone: it holds the
// user's text.
bool MainWindow::TakeUtf8() {
    if (ItemWidget(main_ids::kTextEdit)->hasFocus()) refocus_ = main_ids::kTextEdit;
    if (!OfferConversionToUtf8(config_path_.c_str(), "This character")) return false;
    ZeltaLibrary().LoadMaps();
    LoadedConfigFile(config_path_);
    for (ViewPart part :
         {ViewPart::kTitle, ViewPart::kMapList, ViewPart::kSelectorLabel, ViewPart::kKeyLists}) {
        RefreshView(part);
    }
    return ui::CurrentTextEncoding() == ui::TextEncoding::kUtf8;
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
    SetItemText(main_ids::kKeyField,
                ui::ToolkitText(KeyName(current_scan_, kKeyFieldNameCapacity)));
    std::string key_code = CurrentKeyCode();
    std::string map = MAPBYINDEX(GETSELECTED());
    const std::string text =
        ReadReplacementText(config_path_.c_str(), map.c_str(), key_code.c_str()).value_or("");
    SetItemText(main_ids::kTextEdit, text);
    if (IsLoadedDeadKey(text.c_str())) font = ui::SystemFont();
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
    const char character = static_cast<char>(selection + kFirstPickerCharacter);
    EditItem(main_ids::kTextEdit)->ReplaceSelection(ui::ToolkitText(std::string(1, character)));
}

// --- Commands ---

EditedKey MainWindow::CurrentKey() const {
    return EditedKey{current_scan_, static_cast<std::uint8_t>(ModifierIndex())};
}

void MainWindow::ShowOutcome(const Outcome& outcome) {
    if (outcome.message) {
        const MessageBoxText& box = *outcome.message;
        ShowMessageBox(box.caption.c_str(), box.text.c_str(), box.buttons.c_str());
    }
    if (outcome.write_failed) ReportWriteFailure();
    if (outcome.text) SetItemText(main_ids::kTextEdit, *outcome.text);
    for (ViewPart part : outcome.refresh) RefreshView(part);
}

// The field is read once the file is confirmed: a reload of a file converted
// meanwhile changes the encoding the field's text is taken in.
void MainWindow::AddAssignment() {
    ShowOutcome(RunOnConfigFile(config_path_, ZeltaLibrary(), AskInBox, [&] {
        SyncTextEncoding();
        return app::AddAssignment(config_path_, ZeltaLibrary(), CurrentKey(),
                                  FieldText(*this).c_str());
    }));
}

void MainWindow::MakeMapSelector() {
    ShowOutcome(RunOnConfigFile(config_path_, ZeltaLibrary(), AskInBox, [&] {
        return app::MakeMapSelector(config_path_, ZeltaLibrary(), CurrentKey());
    }));
}

void MainWindow::RemoveAssignment() {
    ShowOutcome(RunOnConfigFile(config_path_, ZeltaLibrary(), AskInBox, [&] {
        return app::RemoveAssignment(config_path_, ZeltaLibrary(), CurrentKey());
    }));
}

void MainWindow::MakeDeadKey() {
    if (!CanMakeDeadKey(ZeltaLibrary(), CurrentKey())) return;
    DeadKeyOffer offer = OfferDeadKey(FieldText(*this).c_str(), ZeltaLibrary().Encoding());

    dialog_open_ = true;
    AskDead ask(this, offer.name, offer.default_text);
    ask.Execute();
    dialog_open_ = false;

    ShowOutcome(RunOnConfigFile(config_path_, ZeltaLibrary(), AskInBox, [&] {
        return app::MakeDeadKey(config_path_, ZeltaLibrary(), CurrentKey(), ask.Name(),
                                ask.DefaultText());
    }));
}

}  // namespace zelta::app
