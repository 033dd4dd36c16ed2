/*
 * Copies a map section by settling everything about the source before the target changes.
 * CopyMapSectionChecked takes the key names, fixes both encodings, asks MapCopyObstacles whether
 * the text survives the change, and holds the valid lines in memory in the target's encoding. Only
 * then does it queue the erase, the MAPS entry and the lines in one batch and write that. SameFile
 * picks out the case where source and target are one file, which needs no conversion and skips the
 * obstacle check.
 */
#include "config/copy_map_section.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/texts.h"
#include "common/utf8.h"
#include "config/key_list.h"
#include "config/write_failure.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "zeltalib.h"

namespace zelta::config {

namespace {

using KeyLines = std::vector<std::pair<std::string, std::string>>;

// A stored text, or a name, of encoding from in encoding to.
// REQUIRES: to is Windows-1252 only where the text fits it.
std::string ConvertedValue(const std::string& value, TextEncoding from, TextEncoding to) {
    // Equal encodings must return here: the converters would change escapes in text that already
    // has the right form.
    if (from == to) return value;
    if (to == TextEncoding::kUtf8) return ValueToUtf8(value);
    // Drops the misfit list, so the caller must have ruled misfits out first, as
    // CopyMapSectionChecked does through MapCopyObstacles.
    return ValueToWindows1252(value).bytes;
}

TextEncoding EncodingOfFile(const char* file) {
    return EncodingOfBytes(profile::Open(file)->bytes());
}

// The lines of a UTF-8 file's section that are not UTF-8, with its MAPS
// line, as obstacles.
void AddInvalidLines(const profile::Snapshot& file, const char* section,
                     std::vector<CopyObstacle>& obstacles) {
    if (const profile::Entry* listed = file.FindEntry(kSectionMaps, section)) {
        // FirstInvalidUtf8 gives the length of the text when nothing is invalid, so another result
        // marks a bad name.
        if (FirstInvalidUtf8(listed->key) != listed->key.size()) {
            obstacles.push_back({listed->line, listed->key, {}});
        }
    }
    const profile::Section* found = file.FindSection(section);
    if (found == nullptr) return;
    for (const profile::Entry& entry : found->entries) {
        // Key and value are tested joined, so bad bytes in both still yield one obstacle for the
        // line.
        std::string line = entry.key + "=" + entry.value;
        if (FirstInvalidUtf8(line) != line.size()) {
            obstacles.push_back({entry.line, entry.key, {entry.line, 0, 0, false}});
        }
    }
}

// The characters of a UTF-8 map's name and texts that Windows-1252 lacks.
void AddMisfits(const profile::Snapshot& file, const char* section,
                std::vector<CopyObstacle>& obstacles) {
    const profile::Section* found = file.FindSection(section);
    for (const EncodingMisfit& misfit : Windows1252Misfits(std::string(section))) {
        int line = found != nullptr ? found->line : 0;
        obstacles.push_back({line, section, {line, misfit.column, misfit.code, false}});
    }
    if (found == nullptr) return;
    for (const profile::Entry& entry : found->entries) {
        for (EncodingMisfit misfit : Windows1252Misfits(entry.value)) {
            misfit.line = entry.line;
            // Moves the column from the value to the whole line by adding the key and the "=":
            // column 3 in the value of key "1E" becomes 3 + 2 + 1 = 6.
            misfit.column += entry.key.size() + 1;
            obstacles.push_back({entry.line, entry.key, misfit});
        }
    }
}

// The source's valid key lines, read completely before the target is
// touched, in the target's encoding.
KeyLines ReadValidLines(const profile::Snapshot& file, const char* section,
                        const std::vector<std::string>& names, TextEncoding from, TextEncoding to) {
    KeyLines lines;
    for (const std::string& name : names) {
        std::uint8_t scan = 0;
        std::uint8_t modifiers = 0;
        // Nonzero means that the name is no key code. The decoded scan and modifiers are not used;
        // the line keeps its name as written.
        if (DECODE(name.c_str(), &scan, &modifiers) != 0) continue;
        const profile::Entry* entry = file.FindEntry(section, name.c_str());
        std::string value = entry == nullptr ? "" : entry->value;
        // The cut is made in source bytes, before conversion, so text that grows in UTF-8 loses
        // nothing more: 79 bytes of "é" become 158.
        if (from == TextEncoding::kWindows1252)
            value.resize(std::min(value.size(), kValueCapacity - 1UL));
        lines.emplace_back(name, ConvertedValue(value, from, to));
    }
    return lines;
}

void ListInMaps(const char* file, const char* section) {
    if (!profile::WritePrivateProfileString(kSectionMaps, section, "", file)) {
        NoticeWriteFailure(file);
    }
}

}  // namespace

TextEncoding CopyTargetEncoding(const char* target_file, TextEncoding source_encoding) {
    auto target = profile::Open(target_file);
    if (!target->exists() || target->bytes().empty()) return source_encoding;
    return EncodingOfBytes(target->bytes());
}

std::vector<CopyObstacle> MapCopyObstacles(const char* source_file, const char* source_section,
                                           const char* target_file) {
    std::vector<CopyObstacle> obstacles;
    auto source = profile::Open(source_file);
    TextEncoding from = EncodingOfBytes(source->bytes());
    // A Windows-1252 source raises no obstacle, since its text can go to either encoding.
    if (from != TextEncoding::kUtf8) return obstacles;
    AddInvalidLines(*source, source_section, obstacles);
    // Runs only when the first check found nothing, so a list comes from one check or the other,
    // not both.
    if (obstacles.empty() && CopyTargetEncoding(target_file, from) == TextEncoding::kWindows1252) {
        AddMisfits(*source, source_section, obstacles);
    }
    return obstacles;
}

bool SameFile(const char* a, const char* b) {
    std::string path_a = profile::ResolvePath(a);
    std::string path_b = profile::ResolvePath(b);
    std::error_code error;
    // Compares the files themselves, not their names, so two paths joined by a link count as one
    // file.
    bool same = std::filesystem::equivalent(path_a, path_b, error);
    if (!error) return same;
    // A file that does not exist yet: compare what the names stand for.
    std::error_code error_a;
    std::error_code error_b;
    // Resolves the part of the path that exists and tidies the rest, so "/a/./new.key" and
    // "/a/new.key" agree before the file is made.
    auto canonical_a = std::filesystem::weakly_canonical(path_a, error_a);
    auto canonical_b = std::filesystem::weakly_canonical(path_b, error_b);
    if (error_a || error_b) return path_a == path_b;
    return canonical_a == canonical_b;
}

MapCopy CopyMapSectionChecked(const char* source_file, const char* source_section,
                              const char* target_file, const char* target_section) {
    std::vector<std::string> names =
        ReadKeyNames(source_file, source_section, kSectionKeysCapacity);
    // Must return before the erase is queued, or an empty source section would wipe the target's.
    if (names.empty()) return {};
    auto source = profile::Open(source_file);
    TextEncoding from = EncodingOfBytes(source->bytes());
    TextEncoding to = CopyTargetEncoding(target_file, from);
    bool same_file = SameFile(source_file, target_file);
    if (same_file) to = from;
    if (!same_file && !MapCopyObstacles(source_file, source_section, target_file).empty()) {
        // This count takes in all names read, also those DECODE would reject; CopyMapSection turns
        // it into 0.
        return {static_cast<std::uint16_t>(names.size()), 0, true};
    }
    KeyLines lines = ReadValidLines(*source, source_section, names, from, to);
    auto count = static_cast<std::uint16_t>(lines.size());
    // Erasing the target first would erase the source too.
    if (EqualNames(source_section, target_section) && same_file) {
        ListInMaps(target_file, target_section);
        return {count, count};
    }
    // One rewrite: a copy that stops part-way cannot leave half a map.
    profile::ProfileBatch batch;
    // A new exchange file says that it is UTF-8, as its source does.
    if (to == TextEncoding::kUtf8 && EncodingOfFile(target_file) != TextEncoding::kUtf8) {
        batch.Add(kSectionSettings, kKeyEncoding, kEncodingUtf8);
    }
    // A null key erases the whole section. It has to be queued before the new lines, which would
    // otherwise go with the old ones.
    batch.Add(target_section, nullptr, nullptr);
    bool listed = batch.Add(kSectionMaps, target_section, "");
    std::uint16_t accepted = 0;
    for (const auto& [name, value] : lines) {
        // A line the batch does not take is left out of the count, and the rest still go in.
        if (batch.Add(target_section, name.c_str(), value.c_str())) ++accepted;
    }
    bool written = profile::WritePrivateProfileBatch(batch, target_file);
    if (!listed || !written) NoticeWriteFailure(target_file);
    return {count, written ? accepted : std::uint16_t{0}, false};
}

std::uint16_t CopyMapSection(const char* source_file, const char* source_section,
                             const char* target_file, const char* target_section) {
    MapCopy copy = CopyMapSectionChecked(source_file, source_section, target_file, target_section);
    // A failed write still returns the valid count; a caller that must know whether the lines
    // arrived needs CopyMapSectionChecked and its written.
    return copy.refused ? 0 : copy.valid;
}

}  // namespace zelta::config
