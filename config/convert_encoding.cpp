#include "config/convert_encoding.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>

#include "common/encoding.h"
#include "common/utf8.h"
#include "common/windows1252.h"
#include "hooklib/core/keycodes.h"
#include "hooklib/core/schema.h"
#include "platform/profile/edit.h"
#include "platform/profile/line_scan.h"
#include "platform/profile/profile.h"

namespace zelta::config {
namespace {

using profile::LineCursor;
using profile::LineKind;
using profile::ScannedLine;

// A name as SameName compares it: a to z taken as A to Z.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

// The sections whose values are texts the loader unescapes: the maps that
// MAPS names, and Selectors.
class TextSections {
  public:
    explicit TextSections(std::string_view bytes) {
        names_.insert(FoldedName(kSectionSelectors));
        LineCursor cursor(bytes);
        ScannedLine line;
        bool in_maps = false;
        while (cursor.Next(line)) {
            if (line.kind == LineKind::kSection)
                in_maps = profile::SameName(line.name, kSectionMaps);
            if (in_maps && line.kind == LineKind::kEntry) names_.insert(FoldedName(line.name));
        }
    }
    bool Holds(std::string_view section) const { return names_.count(FoldedName(section)) != 0; }

  private:
    std::unordered_set<std::string> names_;
};

// Encoding's value as readers see it: its first line among the sections
// ZELTA; "" when there is none.
std::string EncodingValue(std::string_view body) {
    LineCursor cursor(body);
    ScannedLine line;
    bool in_settings = false;
    while (cursor.Next(line)) {
        if (line.kind == LineKind::kSection) {
            in_settings = profile::SameName(line.name, kSectionSettings);
        } else if (in_settings && line.kind == LineKind::kEntry &&
                   profile::SameName(line.name, kKeyEncoding)) {
            return std::string(line.value);
        }
    }
    return "";
}

// A value of a Windows-1252 text section with each "\u{" that is not an
// escaped backslash's made one, so that UTF-8 reads it as the same text.
std::string EscapeBareCodePoints(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '\\' && value.substr(at + 1, 1) == "\\") {
            out += "\\\\";
            ++at;
        } else if (value[at] == '\\' && value.substr(at + 1, 2) == "u{") {
            out += "\\\\";
        } else {
            out += value[at];
        }
    }
    return out;
}

std::string ToUtf8(std::string_view bytes) {
    TextSections texts(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8 + 32);
    LineCursor cursor(bytes);
    ScannedLine line;
    bool in_texts = false;
    while (cursor.Next(line)) {
        if (line.kind == LineKind::kSection) in_texts = texts.Holds(line.name);
        if (in_texts && line.kind == LineKind::kEntry) {
            out += Windows1252ToUtf8(line.text.substr(0, line.value_start));
            out += Windows1252ToUtf8(EscapeBareCodePoints(line.text.substr(line.value_start)));
            out += line.ending;
        } else {
            out += Windows1252ToUtf8(line.raw);
        }
    }
    profile::ProfileEdit edit{profile::EditKind::kSetValue, kSectionSettings, kKeyEncoding,
                              kEncodingUtf8};
    return profile::ApplyEdit(out, edit);
}

// Where a conversion to Windows-1252 stands: what it wrote, what did not fit.
struct Windows1252Writer {
    ConvertedBytes result;
    int line = 1;
    std::size_t column = 1;
    std::size_t invalid_end = 0;  // the column after the last bytes that are not UTF-8

    // Text without escapes to read.
    void Literal(std::string_view utf8) {
        Windows1252Text text = Utf8ToWindows1252(utf8);
        for (const Misfit& misfit : text.misfits) {
            std::size_t at = column + misfit.column - 1;
            // Bytes that are not UTF-8 in a row are one misfit.
            bool more_bytes = misfit.code == 0 && !result.misfits.empty() &&
                              result.misfits.back().code == 0 &&
                              result.misfits.back().line == line && invalid_end == at;
            if (!more_bytes) result.misfits.push_back({line, at, misfit.code, false});
            if (misfit.code == 0) invalid_end = at + 1;
        }
        if (text.misfits.empty()) result.bytes += text.bytes;
        column += CountUtf8(utf8);
    }

    // The character of a "\u{...}" escape of `length` characters.
    void CodePoint(char32_t code, std::size_t length) {
        bool undefined =
            code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
        bool digit = code >= '0' && code <= '9';
        if (code < 0x20 || code == 0x7F || undefined || digit) {
            // Three digits always, so that a digit after it is not read into it.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(code));
            result.bytes += escape;
        } else if (code == ' ') {
            result.bytes += "\\s";
        } else if (code == '\\') {
            result.bytes += "\\\\";
        } else if (std::optional<std::uint8_t> byte = UnicodeToWindows1252(code)) {
            result.bytes += static_cast<char>(*byte);
        } else {
            result.misfits.push_back({line, column, code, true});
        }
        column += length;
    }
};

// The code point of the "\u{...}" escape at the start of text, as the
// loader reads it, and the escape's length; length 0 when there is none.
struct CodePointEscape {
    char32_t code = 0;
    std::size_t length = 0;
};
CodePointEscape ReadCodePointEscape(std::string_view text) {
    constexpr std::size_t kMostDigits = 6;
    if (text.substr(0, 3) != "\\u{") return {};
    std::size_t close = text.find('}', 3);
    if (close == std::string_view::npos || close == 3 || close - 3 > kMostDigits) return {};
    for (char c : text.substr(3, close - 3)) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return {};
    }
    char escape[kMostDigits + 5] = {};
    std::memcpy(escape, text.data(), close + 1);
    UnescapeText(escape, nullptr, TextEncoding::kUtf8);
    std::string_view decoded(escape);
    if (decoded == text.substr(0, close + 1)) return {};  // kept as written: no code point
    if (decoded.empty()) return {0, close + 1};           // "\u{0}"
    return {DecodeUtf8(decoded).code, close + 1};
}

// A value of a UTF-8 text section, its escapes made Windows-1252 ones.
void WriteValue(std::string_view value, Windows1252Writer& writer) {
    std::size_t at = 0;
    while (at < value.size()) {
        if (value.substr(at, 2) == "\\\\") {
            writer.result.bytes += "\\\\";
            writer.column += 2;
            at += 2;
        } else if (CodePointEscape escape = ReadCodePointEscape(value.substr(at));
                   escape.length != 0) {
            writer.CodePoint(escape.code, escape.length);
            at += escape.length;
        } else {
            std::size_t next = value.find('\\', at + 1);
            if (next == std::string_view::npos) next = value.size();
            writer.Literal(value.substr(at, next - at));
            at = next;
        }
    }
}

// The bytes without a section ZELTA at their end that holds nothing (and
// the blank line before it), as a conversion to UTF-8 leaves it when it
// made the section, so that converting back gives the file again.
std::string WithoutEmptyLastSettings(std::string bytes) {
    LineCursor cursor(bytes);
    ScannedLine line;
    std::size_t header = std::string::npos;  // of the last section, when ZELTA
    std::size_t blank_before = std::string::npos;
    std::size_t previous_start = std::string::npos;
    bool previous_blank = false;
    int settings_sections = 0;
    for (std::size_t start = 0; cursor.Next(line); start = cursor.offset()) {
        if (line.kind == LineKind::kSection) {
            bool settings = profile::SameName(line.name, kSectionSettings);
            if (settings && ++settings_sections > 1) return bytes;
            header = settings ? start : std::string::npos;
            blank_before = previous_blank ? previous_start : start;
        } else if (header != std::string::npos && line.kind != LineKind::kBlank) {
            header = std::string::npos;
        }
        previous_blank = line.kind == LineKind::kBlank;
        previous_start = start;
    }
    if (header != std::string::npos) bytes.erase(blank_before);
    return bytes;
}

ConvertedBytes ToWindows1252(std::string_view bytes) {
    std::string_view body = profile::SkipByteOrderMark(bytes);
    TextSections texts(body);
    Windows1252Writer writer;
    writer.result.bytes.reserve(body.size());
    LineCursor cursor(body);
    ScannedLine line;
    bool in_texts = false;
    for (; cursor.Next(line); ++writer.line) {
        writer.column = 1;
        if (line.kind == LineKind::kSection) in_texts = texts.Holds(line.name);
        if (in_texts && line.kind == LineKind::kEntry) {
            writer.Literal(line.text.substr(0, line.value_start));
            WriteValue(line.text.substr(line.value_start), writer);
            writer.Literal(line.ending);
        } else {
            writer.Literal(line.raw);
        }
    }
    ConvertedBytes result = std::move(writer.result);
    if (!result.misfits.empty()) {
        result.bytes.clear();
        return result;
    }
    profile::ProfileEdit edit{profile::EditKind::kDeleteKey, kSectionSettings, kKeyEncoding, ""};
    result.bytes = WithoutEmptyLastSettings(profile::ApplyEdit(result.bytes, edit));
    return result;
}

}  // namespace

TextEncoding EncodingOfBytes(std::string_view bytes) {
    std::string_view body = profile::SkipByteOrderMark(bytes);
    return EncodingOf(body.size() != bytes.size(), EncodingValue(body).c_str());
}

ConvertedBytes ConvertBytes(std::string_view bytes, TextEncoding to) {
    if (to == TextEncoding::kUtf8) return {ToUtf8(bytes), {}};
    return ToWindows1252(bytes);
}

std::string ValueToUtf8(std::string_view windows1252_value) {
    return Windows1252ToUtf8(EscapeBareCodePoints(windows1252_value));
}

ConvertedBytes ValueToWindows1252(std::string_view utf8_value) {
    Windows1252Writer writer;
    WriteValue(utf8_value, writer);
    if (!writer.result.misfits.empty()) writer.result.bytes.clear();
    return std::move(writer.result);
}

std::vector<EncodingMisfit> Windows1252Misfits(std::string_view utf8_text) {
    return ValueToWindows1252(utf8_text).misfits;
}

ConvertResult ConvertFile(const char* file, TextEncoding to) {
    ConvertResult result;
    try {
        profile::RewriteStatus status =
            profile::RewriteProfileBytes(file, [&](std::string_view bytes) {
                std::optional<std::string> none;
                if (EncodingOfBytes(bytes) == to) {
                    result.status = ConvertStatus::kAlreadyThere;
                    return none;
                }
                ConvertedBytes converted = ConvertBytes(bytes, to);
                if (!converted.misfits.empty()) {
                    result.status = ConvertStatus::kMisfits;
                    result.misfits = std::move(converted.misfits);
                    return none;
                }
                return std::optional<std::string>(std::move(converted.bytes));
            });
        switch (status) {
            case profile::RewriteStatus::kWritten:
                result.status = ConvertStatus::kConverted;
                break;
            case profile::RewriteStatus::kUnchanged:
                break;  // the rewrite said why
            case profile::RewriteStatus::kMissing:
                result.status = ConvertStatus::kMissing;
                break;
            case profile::RewriteStatus::kUnreadable:
                result.status = ConvertStatus::kUnreadable;
                break;
            case profile::RewriteStatus::kWriteFailed:
                result.status = ConvertStatus::kWriteFailed;
                break;
        }
    } catch (const std::bad_alloc&) {
        result = {ConvertStatus::kWriteFailed, {}};
    }
    return result;
}

const char* EncodingName(TextEncoding encoding) {
    return encoding == TextEncoding::kUtf8 ? kEncodingUtf8 : kEncodingWindows1252;
}

std::string DescribeMisfit(const EncodingMisfit& misfit) {
    if (misfit.code == 0) return "bytes that are not UTF-8";
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(misfit.code));
    bool control = misfit.code < 0x20 || (misfit.code >= 0x7F && misfit.code < 0xA0);
    if (control) return number;
    char utf8[kMaxUtf8Length];
    std::size_t length = EncodeUtf8(misfit.code, utf8);
    return "\"" + std::string(utf8, length) + "\" (" + number + ")";
}

}  // namespace zelta::config
