/*
 * Runs the main window from set-up to shutdown around the hook library. SetupWindow checks the
 * version, then installs the hook, then fills the views, and a failed check stops it before the
 * hook. News from the library arrives as poll ticks, both from the timer and from the status
 * listener, which posts the same message. Problems with the keyboard or the focus are told later,
 * through separate calls that each speak once.
 */
#include "editor/main_window/main_window.h"

#include <cstdio>

#include "config/upgrade_legacy_layout.h"
#include "editor/commands/config_file.h"
#include "editor/commands/switch_map.h"
#include "editor/dialogs/message_box.h"
#include "editor/look_3d/look_3d.h"
#include "editor/main_window/key_list_link.h"
#include "editor/main_window/keyboard_navigation.h"
#include "editor/main_window/keyboard_notice.h"
#include "editor/main_window/library_window.h"
#include "editor/main_window/version.h"
#include "editor/map_tool/map_tool.h"
#include "platform/help/help_viewer.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/fonts.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_ops.h"
#include "resources/templates.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

constexpr const char* kVersionMessage =
    "zelta and libzeltalib.so have different version numbers.\r\n\r\n"
    "Please install only one version and delete all the others.";
constexpr const char* kTimerCaption = "Mirla could not create a timer.";
constexpr const char* kTimerMessage =
    "\r\nMap changes made by hotkeys will not be reflected by the interface.\r\n"
    "(Maybe too many applications are running.)";

// The character picker holds the characters 33 ("!") to 255.
constexpr int kFirstPickerCharacter = 33;
constexpr int kLastPickerCharacter = 255;

// Converts the file before the template's dialog object exists, so that the
// library's first load already sees the new layout.
const ui::DialogTemplate& UpgradedTemplate(const std::string& config_path) {
    config::UpgradeLegacyLayout(config_path.c_str());
    return resources::Template("MAIN");
}

}  // namespace

// The base class is initialized before the members, so the file is converted from config_path
// before the string is moved into config_path_.
MainWindow::MainWindow(std::string config_path, std::optional<std::string> start_map, Look3D& look)
    : ui::Dialog(UpgradedTemplate(config_path)),
      config_path_(std::move(config_path)),
      start_map_(std::move(start_map)),
      look_(look) {
    Route(main_ids::kMapList, [this](int code) { SelectFromMapList(code); });
    // The map tool.
    Route(main_ids::kMapTool, [this](int) { OpenMapTool(); });
    // Settings, Font, Hide, Help and About, on any notification.
    Route(main_ids::kSettings, [this](int) { OpenSettings(); });
    Route(main_ids::kFont, [this](int) { ChooseDisplayFont(); });
    Route(main_ids::kHide, [this](int) { HideEditor(); });
    Route(main_ids::kHelp, [this](int) { ShowHelp(); });
    Route(main_ids::kAbout, [this](int) { ShowAbout(); });
    // Key assignment editing.
    RouteKeyEditing();
}

namespace {

// The library's status listener: a map switched by a selector hotkey wakes
// the window at once with a poll tick, posted to its thread, instead of a
// fast timer polling while nothing happens.
void WakeOnStatus(void* context) {
    // The context is the window id that InstallHook packed into a pointer, not an address. The
    // posted message carries the poll timer's id, so it arrives as an ordinary tick.
    auto window = static_cast<ui::WindowId>(reinterpret_cast<std::uintptr_t>(context));
    ui::PostMessage(window, ui::kWmTimer, main_ids::kPollTimer, 0);
}

}  // namespace

// The encoding offer holds a callback that captures this window, and the status listener posts to
// its id, so both are cleared before the window goes. UNINSTALL runs only if InstallHook got as
// far as INSTALL, which it does not after a failed version check. The library window goes last
// because INSTALL was given its handle.
MainWindow::~MainWindow() {
    // Fonts need no release here; the help viewer and the hook do.
    help::QuitHelp();
    ui::Edit::SetEncodingOffer(nullptr);
    ZeltaSetStatusListener(nullptr, nullptr);
    if (installed_) UNINSTALL();
    library_window_.reset();
}

void MainWindow::SetupWindow() {
    look_.SubclassDialog(this, kSubclassAll);
    new KeyboardNavigation(*this);  // keyboard use: Tab chain, key field shortcut
    if (!CheckVersion()) return;
    InstallHook();
    SetupViews();
}

bool MainWindow::CheckVersion() {
    if (GETZELTAVERSION() == kVersionStamp) return true;
    ShowMessageBox("Sorry", kVersionMessage, " We must stop now ");
    stopped_ = true;
    return false;
}

// The order matters: INSTALL needs the handle of the library window, the text encoding is that of
// the maps the library has loaded, and INDEXBYMAP looks the start map up by name among them. The
// start map is then forgotten, as it serves only once. A keyboard that does not work is only noted
// here; NoticeKeyboardProblem tells the user.
void MainWindow::InstallHook() {
    library_window_ = std::make_unique<LibraryWindow>(Id());
    ZeltaSetStatusListener(WakeOnStatus,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(Id())));
    INSTALL(library_window_->handle(), config_path_.c_str());
    SyncTextEncoding();
    LoadedConfigFile(config_path_);  // what the window shows from now on
    installed_ = true;
    if (start_map_) SwitchMap(INDEXBYMAP(start_map_->c_str()));
    start_map_.reset();
    keyboard_problem_ = GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING) == 0;
}

bool MainWindow::NoticeKeyboardProblem() {
    if (!keyboard_problem_) return false;
    // Cleared before the box opens, so a call made while it is up returns false instead of opening
    // a second one.
    keyboard_problem_ = false;
    std::string reason = ZeltaKeyboardError();
    std::fprintf(stderr, "zelta: keystrokes are not translated: %s\n",
                 reason.empty() ? "the keyboard hook could not be installed" : reason.c_str());
    ShowFittedMessageBox(kKeyboardNoticeCaption, KeyboardNoticeText(reason).c_str(),
                         kKeyboardNoticeButton);
    return true;
}

bool MainWindow::NoticeFocusProblem(const std::string& reason) {
    // An empty reason does not use up the single notice: a later call with a real reason still
    // tells.
    if (focus_told_ || reason.empty()) return false;
    focus_told_ = true;
    std::fprintf(stderr, "zelta: application rules are not followed: %s\n", reason.c_str());
    ShowFittedMessageBox(kFocusNoticeCaption, reason.c_str(), kKeyboardNoticeButton);
    return true;
}

// The settings are read first because the topmost state and the fonts come from them. The fonts
// must exist before the refresh, since the current-key view puts small_font_ on the text field.
void MainWindow::SetupViews() {
    settings_ = ReadEditorSettings(config_path_.c_str());
    SetTopmost(settings_.on_top == 1);
    BuildDisplayFonts(settings_.display_font, settings_.display_charset);
    FillCharacterPicker();
    SetupKeyEditing();
    RefreshView(ViewPart::kAll);
    StartPollTimer();
}

// Adds 223 entries, 33 to 255, in order and without gaps. PickCharacter depends on this, as it
// turns entry i back into character i + 33: entry 32 gives 65, "A".
void MainWindow::FillCharacterPicker() {
    ui::ComboBox* picker = Combo(main_ids::kCharacterPicker);
    for (int character = kFirstPickerCharacter; character <= kLastPickerCharacter; ++character) {
        picker->Add(ui::ToolkitText(std::string(1, static_cast<char>(character))));
    }
}

// Must run again after the library loads maps anew, as their encoding may have changed; whatever
// is not UTF-8 counts as Windows-1252.
void MainWindow::SyncTextEncoding() {
    ui::SetTextEncoding(ZeltaTextEncoding() == ZELTA_ENCODING_UTF8
                            ? ui::TextEncoding::kUtf8
                            : ui::TextEncoding::kWindows1252);
}

void MainWindow::StartPollTimer() {
    // A timer that cannot be had costs only a warning; the window stays in use.
    if (SetTimer(main_ids::kPollTimer, main_ids::kPollMilliseconds)) return;
    ShowMessageBox(kTimerCaption, kTimerMessage, " It's bad");
}

void MainWindow::SetTopmost(bool on) {
    ui::Dialog::SetTopmost(on);
}

void MainWindow::BuildDisplayFonts(const std::string& face, int charset) {
    large_font_ = ui::CreateFont(face, -18, charset);
    small_font_ = ui::CreateFont(face, -14, charset);
    SetItemFont(main_ids::kCharacterPicker, large_font_);
    SetItemFont(main_ids::kTextEdit, small_font_);
    SetItemFont(main_ids::kTextList, small_font_);
    ui::ListBox* keys = List(main_ids::kKeyList);
    ui::ListBox* texts = List(main_ids::kTextList);
    // The lower rows are raised to the higher ones: with heights 16 and 18 both lists get 18.
    // KeyListLink copies the scroll position from one list to the other, which puts the same rows
    // side by side only while the heights agree.
    if (keys->ItemHeight() > texts->ItemHeight()) {
        texts->SetItemHeight(keys->ItemHeight());
    } else {
        keys->SetItemHeight(texts->ItemHeight());
    }
}

QString MainWindow::ShowFromSecondStart() {
    ShowWindow(ui::kSwShowNormal);
    // Asked after the attempt to show the window, so the answer is the state it really reached.
    if (!isVisible()) return QStringLiteral("hidden");
    return Minimized() ? QStringLiteral("minimized") : QStringLiteral("normal");
}

void MainWindow::Close() {
    EndDialog(0);
}

void MainWindow::OpenMapTool() {
    SetTopmost(false);
    SetDialogOpen(true);
    {
        // The inner block destroys the tool before the dialog flag drops and the window is
        // activated again. The callback lets the tool have all the views rebuilt.
        MapTool tool(*this, config_path_, [this] { RefreshView(ViewPart::kAll); });
        tool.Execute();
    }
    SetDialogOpen(false);
    // Taken from the settings, not from a state saved before the tool opened.
    SetTopmost(Settings().on_top == 1);
    // Without a window manager nobody hands the keyboard back.
    if (isVisible() && !Minimized() && !isActiveWindow()) ui::SetActiveWindow(this);
}

}  // namespace zelta::app
