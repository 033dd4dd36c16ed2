#include "config/upgrade_legacy_layout.h"

#include <string>

#include "common/texts.h"
#include "config/write_failure.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"

namespace zelta::config {

bool UpgradeLegacyLayout(const char* config_file) {
    char list[kLegacyListCapacity];
    if (profile::GetPrivateProfileString(kSectionSettings, kKeyLegacyMaps, "", list,
                                         kLegacyListCapacity, config_file) == 0) {
        return false;
    }
    if (!profile::WritePrivateProfileString(kOffName, nullptr, nullptr, config_file)) {
        NoticeWriteFailure(config_file);
    }
    // Every field fits the list's own size, so one buffer of it is enough.
    // The fields are counted here rather than with FieldCount, which does not
    // count a comma in the first position and would lose the last name.
    char name[kLegacyListCapacity];
    unsigned count = 1;
    for (const char* p = list; *p != '\0'; ++p) count += *p == ',';
    for (unsigned i = 1; i <= count; ++i) {
        GetField(name, list, ',', i);
        TrimSpaces(name);
        if (name[0] == '\0') continue;
        profile::WritePrivateProfileString(kSectionMaps, name, "", config_file);
        profile::WritePrivateProfileString(name, kKeyLegacySelector, nullptr, config_file);
    }
    profile::WritePrivateProfileString(kSectionSettings, kKeyLegacyMaps, nullptr, config_file);
    return true;
}

}  // namespace zelta::config
