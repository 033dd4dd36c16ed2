// Copying one map section between files of the configuration layout.
#pragma once

#include <cstdint>

namespace zelta::config {

// Copies the valid key lines of source_section in source_file into
// target_section of target_file and lists target_section in the target's MAPS
// section. Returns the number of key lines copied.
//
// - A source section without keys changes neither file and returns 0.
// - Otherwise the target section is replaced whole: it holds exactly the
//   source's key lines whose names DECODE accepts, values unchanged (still in
//   stored form, cut to 79 bytes). The MAPS entry is written even when no key
//   is valid; a failure of that write is told through NoticeWriteFailure, the
//   other writes are not checked.
// - Source and target naming the same section of the same file (letter case
//   of the section aside) leaves the section as it is and only makes sure of
//   its MAPS entry; the result is still the count of valid key lines.
// - Reads the key list through 3,266 bytes, so a section with more names
//   than fit is copied up to the last name that fits whole.
std::uint16_t CopyMapSection(const char* source_file, const char* source_section,
                             const char* target_file, const char* target_section);

// What a copy did: the count CopyMapSection returns, and how many of those
// key lines are in the target file afterwards.
struct MapCopy {
    std::uint16_t valid = 0;
    std::uint16_t written = 0;
};

// CopyMapSection, telling also whether the key lines reached the target.
// The target's changes (the section replaced, the MAPS entry, every key
// line) are made in one atomic rewrite of the file: all of them, or, when it
// cannot be written, none (written == 0, told through NoticeWriteFailure as
// a failed MAPS entry is).
MapCopy CopyMapSectionChecked(const char* source_file, const char* source_section,
                              const char* target_file, const char* target_section);

// Whether two file names reach the same file.
bool SameFile(const char* a, const char* b);

}  // namespace zelta::config
