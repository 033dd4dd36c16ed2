#include "config/copy_map_section.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/texts.h"
#include "config/key_list.h"
#include "config/write_failure.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "zeltalib.h"

namespace zelta::config {

namespace {

using KeyLines = std::vector<std::pair<std::string, std::string>>;

// The source's valid key lines, read completely before the target is touched.
KeyLines ReadValidLines(const char* file, const char* section,
                        const std::vector<std::string>& names) {
    KeyLines lines;
    for (const std::string& name : names) {
        std::uint8_t scan = 0;
        std::uint8_t modifiers = 0;
        if (DECODE(name.c_str(), &scan, &modifiers) != 0) continue;
        char value[kValueCapacity];
        profile::GetPrivateProfileString(section, name.c_str(), "", value, kValueCapacity, file);
        lines.emplace_back(name, value);
    }
    return lines;
}

void ListInMaps(const char* file, const char* section) {
    if (!profile::WritePrivateProfileString(kSectionMaps, section, "", file)) {
        NoticeWriteFailure(file);
    }
}

}  // namespace

bool SameFile(const char* a, const char* b) {
    std::string path_a = profile::ResolvePath(a);
    std::string path_b = profile::ResolvePath(b);
    std::error_code error;
    bool same = std::filesystem::equivalent(path_a, path_b, error);
    if (!error) return same;
    // A file that does not exist yet: compare what the names stand for.
    std::error_code error_a;
    std::error_code error_b;
    auto canonical_a = std::filesystem::weakly_canonical(path_a, error_a);
    auto canonical_b = std::filesystem::weakly_canonical(path_b, error_b);
    if (error_a || error_b) return path_a == path_b;
    return canonical_a == canonical_b;
}

MapCopy CopyMapSectionChecked(const char* source_file, const char* source_section,
                              const char* target_file, const char* target_section) {
    std::vector<std::string> names =
        ReadKeyNames(source_file, source_section, kSectionKeysCapacity);
    if (names.empty()) return {};
    KeyLines lines = ReadValidLines(source_file, source_section, names);
    auto count = static_cast<std::uint16_t>(lines.size());
    // Erasing the target first would erase the source too.
    if (EqualNames(source_section, target_section) && SameFile(source_file, target_file)) {
        ListInMaps(target_file, target_section);
        return {count, count};
    }
    // One rewrite: a copy that stops part-way cannot leave half a map.
    profile::ProfileBatch batch;
    batch.Add(target_section, nullptr, nullptr);
    bool listed = batch.Add(kSectionMaps, target_section, "");
    std::uint16_t accepted = 0;
    for (const auto& [name, value] : lines) {
        if (batch.Add(target_section, name.c_str(), value.c_str())) ++accepted;
    }
    bool written = profile::WritePrivateProfileBatch(batch, target_file);
    if (!listed || !written) NoticeWriteFailure(target_file);
    return {count, written ? accepted : std::uint16_t{0}};
}

std::uint16_t CopyMapSection(const char* source_file, const char* source_section,
                             const char* target_file, const char* target_section) {
    return CopyMapSectionChecked(source_file, source_section, target_file, target_section).valid;
}

}  // namespace zelta::config
