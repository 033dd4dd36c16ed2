// SETTINGS: the dialog in which the user sets the info box duration, the
// beep, topmost and the title shown while no map is current.
#pragma once

#include <string>

#include "editor/settings/editor_settings.h"
#include "platform/ui/dialog.h"
#include "resources/ids/settings_ids.h"

namespace zelta::app {

namespace settings_ids = resources::settings_ids;

// Durations outside this range are refused.
inline constexpr int kLongestDuration = 9999;

class SettingsDialog : public ui::Dialog {
    Q_OBJECT
  public:
    // settings: the editor's settings in memory, which "Set" changes; they
    // and config_file outlive the dialog.
    SettingsDialog(QWidget* owner, EditorSettings& settings, const std::string& config_file);

  protected:
    void SetupWindow() override;
    // "Set": takes beep, topmost and title at once; takes the duration and
    // writes all four, the duration first and exactly as typed, only when
    // the duration reads as 0 to 9999. Otherwise the edit shows the duration
    // in effect again and the dialog stays open.
    void Ok() override;

  private:
    void WriteSettings(const std::string& duration_text);

    EditorSettings& settings_;
    const std::string& config_file_;
};

}  // namespace zelta::app
