#include "platform/profile/line_scan.h"

namespace zelta::profile {
namespace {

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

ScannedLine ScanLine(std::string_view text) {
    ScannedLine line;
    line.text = text;
    std::string_view body = TrimBlanks(text);
    if (body.empty()) {
        line.kind = LineKind::kBlank;
        return line;
    }
    if (body.front() == ';' || body.front() == '#') {
        line.kind = LineKind::kComment;
        return line;
    }
    if (body.front() == '[') {
        std::string_view inner = body.substr(1);
        std::size_t close = inner.find(']');
        if (close != std::string_view::npos) inner = inner.substr(0, close);
        line.kind = LineKind::kSection;
        line.name = TrimBlanks(CutAtZero(inner));
        return line;
    }
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return line;
    std::string_view name = TrimBlanks(CutAtZero(text.substr(0, equals)));
    if (name.empty()) return line;
    line.kind = LineKind::kEntry;
    line.name = name;
    line.value_start = equals + 1;
    line.value = TrimBlanks(CutAtZero(text.substr(equals + 1)));
    return line;
}

std::vector<ScannedLine> ScanLines(std::string_view bytes) {
    std::vector<ScannedLine> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t newline = bytes.find('\n', pos);
        std::size_t text_end = newline == std::string_view::npos ? bytes.size() : newline;
        std::size_t next = newline == std::string_view::npos ? bytes.size() : newline + 1;
        // A carriage return before the line feed, or closing the file, ends
        // the line with it.
        if (text_end > pos && bytes[text_end - 1] == '\r') --text_end;
        ScannedLine line = ScanLine(bytes.substr(pos, text_end - pos));
        line.ending = bytes.substr(text_end, next - text_end);
        line.raw = bytes.substr(pos, next - pos);
        lines.push_back(line);
        pos = next;
    }
    return lines;
}

std::string_view SkipByteOrderMark(std::string_view bytes) {
    return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
}

std::string_view LineBreakOf(std::string_view bytes) {
    std::size_t newline = bytes.find('\n');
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
