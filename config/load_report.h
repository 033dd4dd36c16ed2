// What loading a configuration file leaves out, line by line: what
// `zelta-cli check` lists and the editor counts at start.
//
// The file is loaded exactly as the library loads it, and every line that
// readers or the loader skip or cut is named: lines that are no section,
// key=value or comment, sections that no MAPS key names, keys and map names
// the loader skips or cuts, lines that an earlier one of the same key hides,
// settings of section ZELTA whose written value is not what takes effect
// (with what does instead), application rules that are ignored or never
// used (config/app_rules_report.h), and the file's encoding where it goes
// wrong: an Encoding value this version does not know, a byte order mark
// beside Encoding=Windows-1252, in a UTF-8 file every line that is not
// valid UTF-8 (comments too), in a Windows-1252 file every line that is
// valid UTF-8 of characters beyond ASCII (UTF-8 taken for Windows-1252).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "hooklib/core/maptable.h"
#include "hooklib/core/text_encoding.h"
#include "platform/profile/profile.h"

namespace zelta::config {

// How much of a line's text a problem holds; longer ones are cut, their
// length kept.
inline constexpr std::size_t kShownLineLength = 80;

// section and what are in the file's encoding; reason is UTF-8.
struct LoadProblem {
    int line = 0;         // from 1; 0 when the line is not known
    std::string section;  // "" for lines outside a section
    // The key, name or line, cut to kShownLineLength characters (whole ones
    // of a UTF-8 file, bytes of a Windows-1252 one).
    std::string what;
    std::size_t length = 0;  // of what uncut, in those characters
    std::string reason;
};

// How the file's encoding is marked (hooklib/core/text_encoding.h).
struct EncodingMarks {
    TextEncoding encoding = TextEncoding::kWindows1252;
    bool byte_order_mark = false;
    std::string value;  // Encoding's value as written; "" without the key
};
EncodingMarks ReadEncodingMarks(const profile::Snapshot& file);

// Loads file into table as the library does (the caller clears it) and
// lists what was left out, in line order.
std::vector<LoadProblem> ReportLoad(const profile::Snapshot& file, MapTable& table);

// ReportLoad in two steps, for a caller that shows the loaded table before
// the problems, or does not keep them: a file of many problems then costs
// no memory for them.
//
// Loads file into table as the library does (the caller clears it); returns
// what the loader noted, bounded by its buffers, for VisitLoadProblems.
std::vector<LoadProblem> LoadWithNotes(const profile::Snapshot& file, MapTable& table);

using ProblemVisitor = std::function<void(const LoadProblem&)>;

// Hands to visit, one at a time and in ReportLoad's order, the loader's notes
// and every other problem of file as loaded into table. Returns how many
// there were.
// REQUIRES: table and notes are what LoadWithNotes made of file.
std::size_t VisitLoadProblems(const profile::Snapshot& file, const MapTable& table,
                              std::vector<LoadProblem> notes, const ProblemVisitor& visit);

// How many problems ReportLoad lists for file.
std::size_t CountLoadProblems(const profile::Snapshot& file);

// The settings of section ZELTA whose written value is not taken as written:
// not a number where one is read, outside its range, or none of its
// documented values; each reason says what takes effect instead. In line
// order.
std::vector<LoadProblem> CheckSettings(const profile::Snapshot& file);

}  // namespace zelta::config
