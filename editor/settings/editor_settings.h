// The settings of section ZELTA that the main window works with.
#pragma once

#include <string>

namespace zelta::app {

struct EditorSettings {
    std::string display_font;    // at most 31 characters
    int display_charset = 0;     // 0 to 255
    int message_show_time = 0;   // milliseconds, 0 to 32767; 0 = no info box
    int do_beep = 0;             // not 0: beep on a hotkey map change
    std::string title_when_off;  // at most 15 characters
    int on_top = 0;              // exactly 1: topmost
};

// Reads the settings of config_file with their defaults. A number outside
// its range (a hand-edited file) reads as the default.
EditorSettings ReadEditorSettings(const char* config_file);

}  // namespace zelta::app
