/*
 * Cuts a text into lines and sorts each by its first byte that is no blank, without copying any
 * text. LineCursor finds where a line ends, ScanInto classifies what lies before the ending, and
 * the cursor then adds the raw bytes and the ending. Because raw runs from one line start to the
 * next, joining the raw parts in order gives back the scanned text exactly. ScanLines collects the
 * same lines into a vector, whose views still point into the caller's bytes.
 */
#include "platform/profile/line_scan.h"

#include <algorithm>
#include <cstring>

namespace zelta::profile {
namespace {

// Folds ASCII letters alone and ignores the locale, so bytes of UTF-8 sequences compare unchanged.
char FoldChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view CutAtZero(std::string_view text) {
    std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

namespace {

// ScanLine into a line whose raw bytes and ending the caller sets.
inline void ScanInto(std::string_view text, ScannedLine& line) {
    line.text = text;
    // Callers reuse one line object, so what an earlier entry or section left must be cleared
    // before the early returns below.
    line.name = {};
    line.value = {};
    line.value_start = 0;
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    if (first == text.size()) {
        line.kind = LineKind::kBlank;
        return;
    }
    char lead = text[first];
    if (lead == ';' || lead == '#') {
        line.kind = LineKind::kComment;
        return;
    }
    if (lead == '[') {
        // Trimming starts the view at the '[', so dropping one byte leaves the inside: " [ a ] x"
        // gives " a ] x", is cut at ']' and trimmed to the name "a".
        std::string_view inner = TrimBlanks(text.substr(first)).substr(1);
        std::size_t close = inner.find(']');
        if (close != std::string_view::npos) inner = inner.substr(0, close);
        line.kind = LineKind::kSection;
        line.name = TrimBlanks(CutAtZero(inner));
        return;
    }
    line.kind = LineKind::kOther;
    std::size_t equals = text.find('=', first);
    if (equals == std::string_view::npos) return;
    // The cut comes before the trim, so blanks in front of a zero byte go too.
    std::string_view name = TrimBlanks(CutAtZero(text.substr(0, equals)));
    // A line such as "=x" has no name to look up and stays kOther.
    if (name.empty()) return;
    line.kind = LineKind::kEntry;
    line.name = name;
    // For " key = v" the '=' is at 5, so value_start is 6 and the value is "v"; the offset counts
    // from the start of text, blanks included.
    line.value_start = equals + 1;
    line.value = TrimBlanks(CutAtZero(text.substr(equals + 1)));
}

// Where the next line feed from pos is, or the size of the text. Short lines
// are the common case, and a plain loop finds their end faster than a call.
inline std::size_t FindLineFeed(std::string_view bytes, std::size_t pos) {
    // The plain loop covers at most 64 bytes; memchr takes over from there for longer lines.
    std::size_t near_end = std::min(bytes.size(), pos + 64);
    for (std::size_t at = pos; at < near_end; ++at) {
        if (bytes[at] == '\n') return at;
    }
    if (near_end == bytes.size()) return near_end;
    const void* found = std::memchr(bytes.data() + near_end, '\n', bytes.size() - near_end);
    return found == nullptr ? bytes.size() : static_cast<const char*>(found) - bytes.data();
}

}  // namespace

ScannedLine ScanLine(std::string_view text) {
    ScannedLine line;
    ScanInto(text, line);
    return line;
}

bool LineCursor::Next(ScannedLine& line) {
    std::size_t pos = offset_;
    if (pos >= bytes_.size()) return false;
    std::size_t newline = FindLineFeed(bytes_, pos);
    std::size_t text_end = newline;
    // For "a\r\nb" from 0, newline is 2 and next is 3; text_end drops to 1, so text is "a", ending
    // "\r\n" and raw all three bytes. Without a line feed next is the size, which makes the
    // following call return false.
    std::size_t next = newline == bytes_.size() ? newline : newline + 1;
    // A carriage return before the line feed, or closing the file, ends
    // the line with it.
    if (text_end > pos && bytes_[text_end - 1] == '\r') --text_end;
    ScanInto(bytes_.substr(pos, text_end - pos), line);
    line.ending = bytes_.substr(text_end, next - text_end);
    line.raw = bytes_.substr(pos, next - pos);
    offset_ = next;
    return true;
}

std::vector<ScannedLine> ScanLines(std::string_view bytes) {
    std::vector<ScannedLine> lines;
    LineCursor cursor(bytes);
    ScannedLine line;
    while (cursor.Next(line)) lines.push_back(line);
    return lines;
}

std::string_view SkipByteOrderMark(std::string_view bytes) {
    return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
}

std::string_view LineBreakOf(std::string_view bytes) {
    std::size_t newline = bytes.find('\n');
    // The test for newline > 0 keeps the look back inside the text when it starts with a line
    // feed.
    if (newline != std::string_view::npos && newline > 0 && bytes[newline - 1] == '\r') {
        return "\r\n";
    }
    return "\n";
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    }
    return true;
}

}  // namespace zelta::profile
