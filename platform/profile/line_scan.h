// Splitting a profile file into lines and telling what each line is.
//
// Pure functions on bytes; nothing here touches a file. The views returned
// point into the text that was scanned and live as long as it does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelta::profile {

enum class LineKind {
    kBlank,    // nothing but spaces and tabs
    kComment,  // first other character is ';' or '#'
    kSection,  // first other character is '['
    kEntry,    // name=value with a non-empty name
    kOther,    // anything else: kept, never read
};

struct ScannedLine {
    std::string_view raw;     // every byte of the line, its ending included
    std::string_view text;    // the line without its ending
    std::string_view ending;  // "\r\n" or "\n"; a last line may have "\r" or ""
    LineKind kind = LineKind::kOther;
    std::string_view name;        // section or key name, without blanks around it
    std::string_view value;       // entry value, without blanks around it
    std::size_t value_start = 0;  // offset in `text` just after the '=' of an entry
};

// Spaces and tabs, the blanks that names and values are read without.
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text);

// What one line (without its ending) holds. A section header's name runs
// from after the '[' to the first ']' or, lacking one, to the end of the line,
// so that a damaged header still closes the section before it. An entry's
// name ends at the first '='. A name is cut at a zero byte, since callers
// see names as zero-terminated texts; so is a value.
ScannedLine ScanLine(std::string_view text);

// Walks the lines of a text in order, one at a time, so that a file of
// millions of lines needs no list of them. An empty text has no lines; a
// text ending in a line break has no empty line after it.
class LineCursor {
  public:
    // Starts at offset, which must be where a line begins.
    explicit LineCursor(std::string_view bytes, std::size_t offset = 0)
        : bytes_(bytes), offset_(offset) {}
    // The next line, or false after the last one.
    bool Next(ScannedLine& line);
    // Where the next line begins: the size of the text after the last one.
    std::size_t offset() const { return offset_; }

  private:
    std::string_view bytes_;
    std::size_t offset_;
};

// Every line of the text in order, as LineCursor walks them.
std::vector<ScannedLine> ScanLines(std::string_view bytes);

// The UTF-8 byte order mark that some editors put at the start of a file:
// not part of the first line, and kept by rewrites.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The bytes after the mark, if the text starts with one.
std::string_view SkipByteOrderMark(std::string_view bytes);

// The line break the file uses: that of its first line, "\n" when it has
// none.
std::string_view LineBreakOf(std::string_view bytes);

// Whether two names are equal when a to z are taken as A to Z; every other
// byte compares as it is.
bool SameName(std::string_view a, std::string_view b);

}  // namespace zelta::profile
