// The configuration file's layout: section and key names, defaults and the
// capacities through which the editor reads it.
//
// The file is a profile (INI) file; the translation core reads it through a
// ConfigReader, everything else through platform/profile.
// Sections:
//   MAPS       one key per map, in map order; values empty
//   Selectors  key code = name of the map that the combination selects
//   <map name> key code = replacement text in stored (escaped) form
//   ZELTA      the settings below, and the saved map number
// Map exchange files ("*.key") hold only MAPS and map sections.
#pragma once

namespace zelta::config {

inline constexpr const char* kDefaultConfigFile = "ZELTA.INI";

inline constexpr const char* kSectionMaps = "MAPS";
inline constexpr const char* kSectionSelectors = "Selectors";
inline constexpr const char* kSectionSettings = "ZELTA";
// Name of map 0, and of a section that only the legacy layout has.
inline constexpr const char* kOffName = "<off>";

// Keys of section ZELTA.
inline constexpr const char* kKeySelected = "Selected";
inline constexpr const char* kKeyMessageShowTime = "MessageShowTime";
inline constexpr const char* kKeyDoBeep = "DoBeep";
inline constexpr const char* kKeyTitleWhenOff = "TitleWhenOff";
inline constexpr const char* kKeyOnTop = "OnTop";
inline constexpr const char* kKeyShowWindow = "ShowWindow";
inline constexpr const char* kKeyDisplayFont = "DisplayFont";
inline constexpr const char* kKeyDisplayFontCSet = "DisplayFontCSet";
// How the keyboard backends type characters the layout lacks, and the paste
// keystroke of the clipboard way; the values MIRLA_UNICODE_INPUT and
// MIRLA_PASTE_KEYS take (platform/hook/evdev/text_typer.h, paste_keys.h).
inline constexpr const char* kKeyUnicodeInput = "UnicodeInput";
inline constexpr const char* kUnicodeInputValues[] = {
    "auto", "virtual-keyboard", "clipboard", "ctrl-shift-u", "alt-keypad", "skip"};
inline constexpr const char* kKeyPasteKeys = "PasteKeys";
inline constexpr const char* kPasteKeysValues[] = {"ctrl+v", "shift+insert", "ctrl+shift+v"};
// Legacy layout: the map list as one comma-separated value of section ZELTA,
// and a key of this name in every map section.
inline constexpr const char* kKeyLegacyMaps = "MAPS";
inline constexpr const char* kKeyLegacySelector = "Selector";

// Defaults of the settings when the key is missing.
inline constexpr int kDefaultMessageShowTime = 500;
inline constexpr int kDefaultDoBeep = 1;
inline constexpr const char* kDefaultTitleWhenOff = "Mirla";
inline constexpr int kDefaultOnTop = 0;
inline constexpr int kDefaultShowWindow = 2;
inline constexpr const char* kDefaultDisplayFont = "Times New Roman";
inline constexpr int kDefaultDisplayFontCSet = 0;

// Value written as ShowWindow when a second copy of the editor starts.
inline constexpr const char* kShowWindowMinimized = "2";

// Upper limits of the numeric settings as the editor reads them.
inline constexpr int kMaxSettingNumber = 32767;
inline constexpr int kMaxCharacterSet = 255;

// Capacities (bytes, terminator included) of the editor's reads.
inline constexpr int kSectionKeysCapacity = 3266;  // one map section's key list
inline constexpr int kSelectorKeysCapacity = 808;  // FindMapSelector's key list
inline constexpr int kMapListCapacity = 1616;      // MAPS key list
inline constexpr int kLegacyListCapacity = 1615;   // legacy ZELTA/MAPS value
inline constexpr int kValueCapacity = 80;          // one replacement text
inline constexpr int kSelectorValueCapacity = 16;  // one selector's map name
inline constexpr int kTitleCapacity = 16;          // TitleWhenOff
inline constexpr int kFontNameCapacity = 80;       // DisplayFont as read
inline constexpr int kFaceNameLength = 31;         // DisplayFont as used
inline constexpr int kKeyCodeCapacity = 8;         // a key code: 7 characters

// In a UTF-8 file a character takes up to four bytes: the MAPS key list and
// TitleWhenOff as read with room for as many characters.
inline constexpr int kUtf8MapListCapacity = kMapListCapacity * 4;
inline constexpr int kUtf8TitleCapacity = (kTitleCapacity - 1) * 4 + 1;

// Map names: 1 to 15 characters as typed; a dead-key map's name is "+" and
// up to 15 more.
inline constexpr int kMapNameLength = 15;
inline constexpr int kDeadMapNameLength = 16;
// A dead key's default text: what "+name," leaves of a replacement text.
inline constexpr int kDeadDefaultTextLength = 62;

}  // namespace zelta::config
