// The main window's commands about the editor itself: Settings, Font, Hide,
// Help and About.
#include <cstdio>
#include <string>

#include "common/texts.h"
#include "editor/dialogs/font_chooser.h"
#include "editor/dialogs/message_box.h"
#include "editor/dialogs/write_failure.h"
#include "editor/main_window/main_window.h"
#include "editor/main_window/manual_location.h"
#include "editor/main_window/version.h"
#include "editor/settings/settings_dialog.h"
#include "hooklib/core/schema.h"
#include "platform/help/help_viewer.h"
#include "platform/profile/profile.h"
#include "platform/ui/font_faces.h"

namespace zelta::app {
namespace {

constexpr const char* kFontPrompt = "Choose a font to display!";

constexpr const char* kHideCaption = "Remember !";
constexpr const char* kHideMessage =
    "You are going to hide Mirla. From now on it will start automatically hidden. \r\n\r\n"
    "To make it visible again you will have to start it two times in sequence.";
// The comma separates the labels of the two buttons; kHideConfirmed is the number of the first
// one.
constexpr const char* kHideButtons = "OK,I try it later";
constexpr int kHideConfirmed = 1;
constexpr const char* kShowWindowHidden = "0";

constexpr const char* kAboutMessage =
    "Mirla, the keyboard remapper,\r\nfirst made for Windows 3.x/95,\r\nnow for Linux.\r\n"
    "Mirla is free software under\r\nthe MIT License.";
constexpr const char* kAboutButton = "OK";

constexpr const char* kNoManualCaption = "Help";
constexpr const char* kNoManualButton = "OK";

}  // namespace

// Execute() runs between the two SetDialogOpen calls, so they must stay paired around it. on_top
// is read only after the dialog has closed, so the window follows whatever settings_ holds by
// then, and 1 is the one value that makes it topmost.
void MainWindow::OpenSettings() {
    SetDialogOpen(true);
    SettingsDialog dialog(this, settings_, config_path_);
    dialog.Execute();
    SetDialogOpen(false);
    SetTopmost(settings_.on_top == 1);
}

// The face and its charset belong together: both go to the file, then into settings_, then into
// the rebuilt fonts. A failed write of the face is reported but does not stop this, so the choice
// still reaches the running window.
void MainWindow::ChooseDisplayFont() {
    // Read as the editor reads it at start: a longer hand-edited name is cut
    // to the 31 characters a font description holds.
    std::string face = ReadEditorSettings(config_path_.c_str()).display_font;
    int charset = 0;
    // On 0 the command ends here; face is a local copy, so settings_ and the file keep the old
    // font.
    if (ChooseFontFace(kFontPrompt, face, ui::kTrueTypeFontType, &charset) == 0) return;
    const char* file = config_path_.c_str();
    if (!profile::WritePrivateProfileString(config::kSectionSettings, config::kKeyDisplayFont,
                                            face.c_str(), file)) {
        ReportWriteFailure();
    }
    // Room for the longest 32-bit int: -2147483648 takes 11 characters, plus the terminating null.
    char charset_text[12] = "";
    NumberToText(charset_text, charset, 0);
    profile::WritePrivateProfileString(config::kSectionSettings, config::kKeyDisplayFontCSet,
                                       charset_text, file);
    settings_.display_font = face;
    settings_.display_charset = charset;
    BuildDisplayFonts(face, charset);
}

// Any answer but OK changes nothing. The window hides before the setting is written, so after a
// failed write it is still hidden for this run.
void MainWindow::HideEditor() {
    if (ShowMessageBox(kHideCaption, kHideMessage, kHideButtons) != kHideConfirmed) return;
    ShowWindow(ui::kSwHide);
    if (!profile::WritePrivateProfileString(config::kSectionSettings, config::kKeyShowWindow,
                                            kShowWindowHidden, config_path_.c_str())) {
        ReportWriteFailure();
    }
}

void MainWindow::ShowHelp() {
    const std::vector<std::string> folders = ManualFolders();
    const std::string index = FindManualIndex(folders);
    if (!index.empty()) {
        help::ShowHelpIndex(QString::fromStdString(index), this);
        return;
    }
    // Reached when no folder holds a readable index.md. The loop names each folder tried and
    // repeats it on stderr; with ZELTA_MANUAL_DIR set that is just one.
    std::string message =
        "\r\nThe manual was not found. Looked for " + std::string(kManualIndex) + " in:";
    for (const std::string& folder : folders) {
        message += "\r\n" + folder;
        std::fprintf(stderr, "zelta: no manual in %s\n", folder.c_str());
    }
    ShowMessageBox(kNoManualCaption, message.c_str(), kNoManualButton);
}

void MainWindow::ShowAbout() {
    const std::string caption = std::string("Mirla ") + kProgramVersion + " for Linux";
    ShowMessageBox(caption.c_str(), kAboutMessage, kAboutButton);
}

}  // namespace zelta::app
