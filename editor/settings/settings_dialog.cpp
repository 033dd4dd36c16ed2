/*
 * Lets the user edit the editor's settings in place: SetupWindow copies them into the controls,
 * and Ok copies them back and stores them in the configuration file. The settings object is shared
 * with the caller, so each assignment in Ok takes effect in memory at once, before anything is
 * written. Only the duration can be refused, and it is checked last, just ahead of the write.
 */
#include "editor/settings/settings_dialog.h"

#include "common/texts.h"
#include "editor/dialogs/write_failure.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/check_box.h"
#include "resources/templates.h"

namespace zelta::app {
namespace {

// WM_GETTEXT counts, terminator included.
constexpr std::size_t kDurationCount = 10;
// The edit takes 15 characters; a UTF-8 file's take up to four bytes each.
constexpr std::size_t kTitleCount = config::kUtf8TitleCapacity;
// Room for the longest 32-bit decimal, "-2147483648", which is 11 characters, and the terminator.
constexpr unsigned kNumberTextSize = 12;

std::string NumberText(int value) {
    char text[kNumberTextSize] = "";
    NumberToText(text, value, 0);
    return text;
}

const char* Switch(int value) {
    return value != 0 ? "1" : "0";
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* owner, EditorSettings& settings,
                               const std::string& config_file)
    : ui::Dialog(resources::Template("SETTINGS"), owner),
      settings_(settings),
      config_file_(config_file) {}

void SettingsDialog::SetupWindow() {
    SetItemText(settings_ids::kDuration, NumberText(settings_.message_show_time));
    // The boxes show what the values do: any value but 0 beeps, only 1 is
    // topmost (a hand-edited file may hold others).
    Check(settings_ids::kBeep)->SetCheck(settings_.do_beep != 0 ? 1 : 0);
    // Confirming turns odd values into what the boxes show: an on_top of 5 appears unchecked and
    // is stored as 0, while a do_beep of 5 appears checked and is stored as 1.
    Check(settings_ids::kOnTop)->SetCheck(settings_.on_top == 1 ? 1 : 0);
    SetItemText(settings_ids::kTitleWhenOff, settings_.title_when_off);
}

void SettingsDialog::Ok() {
    char duration[kDurationCount] = "";
    // At most nine characters fit beside the terminator, so even 999999999 stays within the 32
    // bits of milliseconds below.
    GetItemText(settings_ids::kDuration, duration, sizeof duration);
    settings_.do_beep = Check(settings_ids::kBeep)->GetCheck();
    char title[kTitleCount] = "";
    std::size_t length = GetItemText(settings_ids::kTitleWhenOff, title, sizeof title);
    // 15 characters, whole ones, in the toolkit's (the file's) encoding.
    const TextEncoding encoding = ui::CurrentTextEncoding() == ui::TextEncoding::kUtf8
                                      ? TextEncoding::kUtf8
                                      : TextEncoding::kWindows1252;
    settings_.title_when_off.assign(
        title, BytesOfChars(reinterpret_cast<const std::uint8_t*>(title), length,
                            config::kTitleCapacity - 1, encoding));
    settings_.on_top = Check(settings_ids::kOnTop)->GetCheck();

    const std::int32_t milliseconds = TextToLong(duration);
    // Both bounds are accepted: 0 and 9999 pass, 10000 is refused. Returning without EndDialog is
    // what keeps the dialog open.
    if (milliseconds < 0 || milliseconds > kLongestDuration) {
        SetItemText(settings_ids::kDuration, NumberText(settings_.message_show_time));
        return;
    }
    settings_.message_show_time = milliseconds;
    WriteSettings(duration);
    EndDialog(ui::kIdOk);
}

void SettingsDialog::WriteSettings(const std::string& duration_text) {
    using namespace config;
    const char* file = config_file_.c_str();
    // Only this first write is checked here, so a file that cannot be written brings one report
    // from this method rather than four. The other three writes are tried regardless.
    if (!profile::WritePrivateProfileString(kSectionSettings, kKeyMessageShowTime,
                                            duration_text.c_str(), file)) {
        ReportWriteFailure();
    }
    profile::WritePrivateProfileString(kSectionSettings, kKeyDoBeep, Switch(settings_.do_beep),
                                       file);
    profile::WritePrivateProfileString(kSectionSettings, kKeyTitleWhenOff,
                                       settings_.title_when_off.c_str(), file);
    profile::WritePrivateProfileString(kSectionSettings, kKeyOnTop, Switch(settings_.on_top), file);
}

}  // namespace zelta::app
