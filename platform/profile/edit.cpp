#include "platform/profile/edit.h"

#include <cstddef>
#include <vector>

#include "platform/profile/line_scan.h"

namespace zelta::profile {
namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The lines of one section: its header and everything up to the next header.
struct Span {
    std::size_t header;
    std::size_t end;
};

std::vector<Span> SectionsNamed(const std::vector<ScannedLine>& lines, std::string_view name) {
    std::vector<Span> spans;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::kSection) continue;
        if (!spans.empty() && spans.back().end == lines.size()) spans.back().end = i;
        if (SameName(lines[i].name, name)) spans.push_back({i, lines.size()});
    }
    return spans;
}

// What a line needs before another can follow it: a last line may end
// without a line feed, or in a carriage return alone, which the feed
// completes.
std::string_view Completion(const ScannedLine& line, std::string_view eol) {
    if (line.ending.ends_with('\n')) return "";
    return line.ending == "\r" ? "\n" : eol;
}

bool IsKeyLine(const ScannedLine& line, std::string_view key) {
    return line.kind == LineKind::kEntry && SameName(line.name, key);
}

// The line with a new value after its "=", keeping the name as spelled there
// and the blanks after the "=". A line that already reads as that value stays
// as it is.
std::string WithValue(const ScannedLine& line, std::string_view value) {
    if (line.value == TrimBlanks(value)) return std::string(line.raw);
    std::string text(line.text.substr(0, line.value_start));
    if (!value.empty() && !IsBlank(value.front())) {
        std::string_view rest = line.text.substr(line.value_start);
        std::size_t gap = 0;
        while (gap < rest.size() && IsBlank(rest[gap])) ++gap;
        text.append(rest.substr(0, gap));
    }
    text.append(value);
    text.append(line.ending);
    return text;
}

std::string Joined(const std::vector<ScannedLine>& lines, const std::vector<bool>& dropped) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!dropped[i]) out.append(lines[i].raw);
    }
    return out;
}

std::string AppendSection(std::string_view body, const std::vector<ScannedLine>& lines,
                          std::string_view section, std::string_view key, std::string_view value,
                          std::string_view eol) {
    std::string out(body);
    if (!lines.empty()) {
        out.append(Completion(lines.back(), eol));
        if (lines.back().kind != LineKind::kBlank) out.append(eol);
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    return out;
}

std::string SetValue(std::string_view body, const std::vector<ScannedLine>& lines,
                     std::string_view section, std::string_view key, std::string_view value) {
    std::string_view eol = LineBreakOf(body);
    std::vector<Span> spans = SectionsNamed(lines, section);
    if (spans.empty()) return AppendSection(body, lines, section, key, value, eol);

    std::size_t found = lines.size();
    std::vector<bool> dropped(lines.size(), false);
    for (const Span& span : spans) {
        for (std::size_t i = span.header + 1; i < span.end; ++i) {
            if (!IsKeyLine(lines[i], key)) continue;
            if (found == lines.size()) {
                found = i;
            } else {
                dropped[i] = true;  // a section holds each key once
            }
        }
    }
    std::size_t last_key = spans.front().header;
    for (std::size_t i = spans.front().header + 1; i < spans.front().end; ++i) {
        if (lines[i].kind == LineKind::kEntry) last_key = i;
    }

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (dropped[i]) continue;
        out.append(i == found ? WithValue(lines[i], value) : std::string(lines[i].raw));
        if (found == lines.size() && i == last_key) {
            out.append(Completion(lines[i], eol));
            out.append(key).append("=").append(value).append(eol);
        }
    }
    return out;
}

std::string DeleteKey(const std::vector<ScannedLine>& lines, std::string_view section,
                      std::string_view key) {
    std::vector<bool> dropped(lines.size(), false);
    for (const Span& span : SectionsNamed(lines, section)) {
        for (std::size_t i = span.header + 1; i < span.end; ++i) {
            dropped[i] = IsKeyLine(lines[i], key);
        }
    }
    return Joined(lines, dropped);
}

std::string DeleteSection(const std::vector<ScannedLine>& lines, std::string_view section) {
    std::vector<bool> dropped(lines.size(), false);
    for (const Span& span : SectionsNamed(lines, section)) {
        dropped[span.header] = true;
        for (std::size_t i = span.header + 1; i < span.end; ++i) {
            LineKind kind = lines[i].kind;
            dropped[i] = kind == LineKind::kEntry || kind == LineKind::kBlank;
        }
    }
    return Joined(lines, dropped);
}

}  // namespace

bool IsWritable(const ProfileEdit& edit) {
    std::string_view section = TrimBlanks(edit.section);
    if (edit.kind != EditKind::kSetValue) return true;
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos) {
        return false;
    }
    std::string_view key = TrimBlanks(edit.key);
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos) return false;
    if (key.front() == ';' || key.front() == '#' || key.front() == '[') return false;
    return !HasLineBreak(edit.value);
}

std::string ApplyEdit(std::string_view bytes, const ProfileEdit& edit) {
    std::string_view body = SkipByteOrderMark(bytes);
    std::string out(bytes.substr(0, bytes.size() - body.size()));
    std::vector<ScannedLine> lines = ScanLines(body);
    std::string_view section = TrimBlanks(edit.section);
    std::string_view key = TrimBlanks(edit.key);
    switch (edit.kind) {
        case EditKind::kSetValue:
            out.append(SetValue(body, lines, section, key, edit.value));
            break;
        case EditKind::kDeleteKey:
            out.append(DeleteKey(lines, section, key));
            break;
        case EditKind::kDeleteSection:
            out.append(DeleteSection(lines, section));
            break;
    }
    return out;
}

}  // namespace zelta::profile
