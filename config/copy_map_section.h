// Copying one map section between files of the configuration layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/convert_encoding.h"
#include "hooklib/core/text_encoding.h"

namespace zelta::config {

// Copies the valid key lines of source_section in source_file into
// target_section of target_file and lists target_section in the target's MAPS
// section. Returns the number of key lines copied (0 when MapCopyObstacles,
// below, stood in the way and nothing was written).
//
// - A source section without keys changes neither file and returns 0.
// - Otherwise the target section is replaced whole: it holds exactly the
//   source's key lines whose names DECODE accepts, values unchanged (still in
//   stored form) but for their encoding. The MAPS entry is written even when no key
//   is valid; a failure of that write is told through NoticeWriteFailure, the
//   other writes are not checked.
// - Source and target naming the same section of the same file (letter case
//   of the section aside) leaves the section as it is and only makes sure of
//   its MAPS entry; the result is still the count of valid key lines.
// - A UTF-8 source's values are copied whole, a Windows-1252 one's cut to 79
//   bytes.
// - Reads the key list through 3,266 bytes, so a section with more names
//   than fit is copied up to the last name that fits whole.
std::uint16_t CopyMapSection(const char* source_file, const char* source_section,
                             const char* target_file, const char* target_section);

// What a copy did: the count CopyMapSection returns, and how many of those
// key lines are in the target file afterwards.
struct MapCopy {
    std::uint16_t valid = 0;
    std::uint16_t written = 0;
    bool refused = false;  // MapCopyObstacles stood in the way: nothing written
};

// Files of two encodings (hooklib/core/text_encoding.h): the texts and the
// map's name are copied in the target's encoding, converted as
// config/convert_encoding.h converts them. A target that does not exist yet
// or is empty takes the source's encoding (a UTF-8 one gains [ZELTA]
// Encoding=UTF-8).
TextEncoding CopyTargetEncoding(const char* target_file, TextEncoding source_encoding);

// What keeps a map from being copied: in a UTF-8 source, its lines that are
// not UTF-8; into a Windows-1252 target, the characters of its name and
// texts that Windows-1252 lacks. Empty when the copy can be made. The editor
// asks this first, to offer converting the target to UTF-8.
struct CopyObstacle {
    int line = 0;         // of the source file
    std::string key;      // of the line: a key code, or the map's name in MAPS
    EncodingMisfit what;  // code 0: not UTF-8 in a UTF-8 source
};
std::vector<CopyObstacle> MapCopyObstacles(const char* source_file, const char* source_section,
                                           const char* target_file);

// CopyMapSection, telling also whether the key lines reached the target.
// The target's changes (the section replaced, the MAPS entry, every key
// line) are made in one atomic rewrite of the file: all of them, or, when it
// cannot be written, none (written == 0, told through NoticeWriteFailure as
// a failed MAPS entry is). With MapCopyObstacles in the way, nothing is
// written (refused). target_section is in the target's encoding.
MapCopy CopyMapSectionChecked(const char* source_file, const char* source_section,
                              const char* target_file, const char* target_section);

// Whether two file names reach the same file.
bool SameFile(const char* a, const char* b);

}  // namespace zelta::config
