// The editor's main window: the modeless dialog MAIN, class "ZELTAWINDOW".
//
// It owns the hook library's life in the editor: set-up checks the library's
// version and installs the hook, destruction removes it. Its views (title,
// map list, selector label, key lists) hold no state; RefreshView rebuilds
// them from the library and the configuration file. A 250 ms timer polls the
// library for map changes made by selector hotkeys in other programs; while
// the window is active, or one of the editor's own dialogs is open, the
// library is kept silent so that typing into the editor is never translated.
//
// Thread safety: GUI thread only.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/commands/view_part.h"
#include "editor/settings/editor_settings.h"
#include "platform/ui/dialog.h"
#include "resources/ids/main_window_ids.h"

class QLabel;

namespace zelta::ui {
class ListBox;
}

namespace zelta::app {

class ClickFocus;
class KeyListLink;
class LibraryWindow;
class Look3D;
struct EditedKey;
struct Outcome;

namespace main_ids = resources::main_ids;

class MainWindow : public ui::Dialog {
    Q_OBJECT

  public:
    // Construction converts a configuration file of the legacy layout.
    // start_map: the map to make current once the hook is installed.
    // look: the 3-D look, which must outlive the window.
    MainWindow(std::string config_path, std::optional<std::string> start_map, Look3D& look);
    // Shutdown: removes the hook (UNINSTALL), which saves the current map.
    ~MainWindow() override;

    // The version check failed at set-up: the hook was not installed and the
    // program must end.
    bool Stopped() const { return stopped_; }

    // Redraws a part of the window from the library and the file.
    void RefreshView(ViewPart part);
    // Puts the window into the topmost band or out of it.
    void SetTopmost(bool on);
    // (Re)creates the display fonts of the replacement texts and the
    // character picker and evens out the key lists' row heights.
    void BuildDisplayFonts(const std::string& face, int charset);

    // When the hook could not reach the keyboard, tells the user why and what
    // to do, with the message box (and on standard error); only the first
    // call tells. Returns whether it told. The program calls it before it
    // shows the window, so that the box stands on its own.
    bool NoticeKeyboardProblem();
    // When the file has application rules and the desktop does not tell the
    // focused application, says so once, the same way: reason is what
    // ZeltaFocusError() gives ("" for nothing to tell). Returns whether it told.
    bool NoticeFocusProblem(const std::string& reason);

    // Set while one of the editor's own modal dialogs is open.
    void SetDialogOpen(bool open) { dialog_open_ = open; }
    bool DialogOpen() const { return dialog_open_; }
    bool PollBusy() const { return poll_busy_; }
    const EditorSettings& Settings() const { return settings_; }
    const std::string& ConfigPath() const { return config_path_; }

    // A second start asked for the window: shows it in its normal size and
    // returns "normal" when it now is, else what it is.
    QString ShowFromSecondStart();

    // The map tool (button kMapTool): runs it modally, not topmost meanwhile.
    void OpenMapTool();
    // Key assignment editing: the key being edited (scan byte, 0 for none).
    std::uint8_t CurrentScan() const { return current_scan_; }
    // Makes a map current as the map list does (for the tray indicator).
    void SelectMap(std::uint8_t index);

  signals:
    // The title shows the current map anew (after every switch and refresh).
    void CurrentMapShown();

  protected:
    void SetupWindow() override;
    // The main window outlives Enter and Escape; only closing it ends it.
    void Ok() override {}
    void Cancel() override {}
    void Close() override;
    void Timer(int timer_id) override;
    void Size(int size_type) override;
    void Activate(int state, bool minimized) override;

  private:
    bool CheckVersion();
    void InstallHook();
    void SetupViews();
    void StartPollTimer();
    // The toolkit's texts in the encoding of the maps the library loaded.
    void SyncTextEncoding();
    void FillCharacterPicker();
    void SelectFromMapList(int code);
    void PollStatus();

    void RefreshTitle();
    void RefreshMapList();
    void RefreshSelectorLabel();
    void RefreshKeyLists();
    void FillKeyLists(const char* section, bool selectors);
    void ShowKeyListHint();

    // Settings, Font, Hide, Help and About (main_window_settings.cpp).
    void OpenSettings();
    void ChooseDisplayFont();
    void HideEditor();
    void ShowHelp();
    void ShowAbout();
    // Key assignment editing (main_window_editing.cpp).
    void RouteKeyEditing();
    void SetupKeyEditing();
    void KeyFieldNotify(int code);
    void Capture(int code);
    unsigned ModifierIndex() const;
    void SetModifierBoxes(unsigned modifier_index);
    std::string CurrentKeyCode() const;
    EditedKey CurrentKey() const;
    // Shows what a key command left to show (editor/commands/outcome.h).
    void ShowOutcome(const Outcome& outcome);
    void RefreshCurrentKey();
    void SyncKeyLists(int changed_id, int code);
    void PickCharacter(int code);
    void AddAssignment();
    void MakeMapSelector();
    void RemoveAssignment();
    void MakeDeadKey();
    // Offers to convert the file to UTF-8 (editor/dialogs/convert_offer.h);
    // true once the file, the library and the toolkit are UTF-8.
    bool TakeUtf8();
    std::uint8_t current_scan_ = 0;
    // The control that takes the focus at the next activation instead of the
    // map list.
    std::optional<int> refocus_;
    std::unique_ptr<KeyListLink> key_list_link_;
    ClickFocus* click_focus_ = nullptr;  // a child of the window
    QLabel* key_list_hint_ = nullptr;    // a child of the key list, made at its first use

    std::string config_path_;
    std::optional<std::string> start_map_;
    Look3D& look_;
    std::unique_ptr<LibraryWindow> library_window_;
    EditorSettings settings_;
    QFont large_font_;
    QFont small_font_;
    bool dialog_open_ = false;
    bool poll_busy_ = false;
    bool installed_ = false;
    bool keyboard_problem_ = false;
    bool focus_told_ = false;
    bool stopped_ = false;
};

}  // namespace zelta::app
