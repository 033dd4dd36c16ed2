/*
 * Fills the settings from one section of the configuration file, with a default for a missing key
 * or a number out of range. The file's encoding is found first, because the two text settings are
 * limited in characters, and a character of a UTF-8 file may take several bytes. Nothing here
 * reports a failure; the caller just sees defaults.
 */
#include "editor/settings/editor_settings.h"

#include "config/snapshot_config_reader.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/schema.h"
#include "hooklib/core/text_encoding.h"
#include "platform/profile/profile.h"

namespace zelta::app {

namespace {

// An out-of-range value is replaced, not clamped: with a maximum of 255, 255 is kept while 256 and
// -1 give default_value.
int ReadNumber(const char* file, const char* key, int default_value, int maximum) {
    int value = profile::GetPrivateProfileInt(config::kSectionSettings, key, default_value, file);
    return value >= 0 && value <= maximum ? value : default_value;
}

// At most characters characters of the value, read through capacity bytes;
// never cut inside a character of a UTF-8 file.
std::string ReadText(const char* file, const char* key, const char* default_value, int capacity,
                     std::size_t characters, TextEncoding encoding) {
    std::string buffer(static_cast<std::size_t>(capacity), '\0');
    int length = profile::GetPrivateProfileString(config::kSectionSettings, key, default_value,
                                                  buffer.data(), capacity, file);
    // length leaves out the terminator, so the resize drops the unused rest of the buffer as well
    // as surplus characters: 20 ASCII letters with a limit of 15 keep 15 bytes.
    buffer.resize(BytesOfChars(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                               static_cast<std::size_t>(length), characters, encoding));
    return buffer;
}

}  // namespace

EditorSettings ReadEditorSettings(const char* config_file) {
    using namespace config;
    EditorSettings settings;
    auto file = profile::Open(config_file);
    const TextEncoding encoding = ReadEncoding(SnapshotConfigReader(*file));
    settings.display_font = ReadText(config_file, kKeyDisplayFont, kDefaultDisplayFont,
                                     kFontNameCapacity, kFaceNameLength, encoding);
    settings.display_charset =
        ReadNumber(config_file, kKeyDisplayFontCSet, kDefaultDisplayFontCSet, kMaxCharacterSet);
    settings.message_show_time =
        ReadNumber(config_file, kKeyMessageShowTime, kDefaultMessageShowTime, kMaxSettingNumber);
    settings.do_beep = ReadNumber(config_file, kKeyDoBeep, kDefaultDoBeep, kMaxSettingNumber);
    settings.title_when_off = ReadText(config_file, kKeyTitleWhenOff, kDefaultTitleWhenOff,
                                       kUtf8TitleCapacity, kTitleCapacity - 1, encoding);
    settings.on_top = ReadNumber(config_file, kKeyOnTop, kDefaultOnTop, kMaxSettingNumber);
    return settings;
}

}  // namespace zelta::app
