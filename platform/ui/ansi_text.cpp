/*
 * Converts between the bytes the toolkit holds and the UTF-16 that Qt holds, and counts, cuts and
 * copies those bytes without splitting a character. One shared setting, g_encoding, picks the
 * Windows-1252 or the UTF-8 path on each call, so a text must be read under the same setting that
 * produced its bytes. The UTF-8 paths walk the text by the length DecodeUtf8 reports, and the
 * UTF-16 paths step over a surrogate pair as one character.
 */
#include "platform/ui/ansi_text.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/utf8.h"
#include "common/windows1252.h"

namespace zelta::ui {
namespace {

TextEncoding g_encoding = TextEncoding::kWindows1252;

constexpr char16_t kReplacement = u'\uFFFD';

// The five bytes the code page leaves undefined stand for the control
// characters of their own number (U+0081, ...), so they survive the trip
// through Qt.
char16_t CharOfByte(unsigned char byte) {
    char32_t c = Windows1252ToUnicode(byte);
    // A zero from the table for a nonzero byte means that the code page has no character there, so
    // the byte's own number is used: 0x81 gives U+0081. Byte 0 is a real zero.
    return static_cast<char16_t>(c != 0 || byte == 0 ? c : byte);
}

char ByteOfChar(char16_t ch) {
    if (auto byte = UnicodeToWindows1252(ch)) return static_cast<char>(*byte);
    if (ch == 0) return '\0';
    // The counterpart of CharOfByte's fallback; without it these five characters would come back
    // as "?" and IsAnsi would reject them.
    for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        if (ch == undefined) return static_cast<char>(undefined);
    }
    return '?';
}

std::string ToWindows1252(QStringView text) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A pair of surrogates is one character Windows-1252 lacks.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        // ch is still the high half after a pair was skipped, so U+1F600 gives one "?", not two.
        result.push_back(ch.isSurrogate() ? '?' : ByteOfChar(ch.unicode()));
    }
    return result;
}

QString FromUtf8(std::string_view text) {
    QString result;
    // Enough for any input, since a sequence never has more UTF-16 units than bytes: four bytes
    // give at most two units.
    result.reserve(static_cast<qsizetype>(text.size()));
    while (!text.empty()) {
        Utf8Char c = DecodeUtf8(text);
        if (c.valid) {
            const char32_t code = c.code;
            result.append(QString::fromUcs4(&code, 1));
        } else {
            result.append(QChar(kReplacement));
        }
        text.remove_prefix(c.length);
    }
    return result;
}

std::string ToUtf8(QStringView text) {
    std::string result;
    // Only a starting size: U+20AC is one unit here but three bytes in the result.
    result.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        char32_t code = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(ch, text[++i]);
        } else if (ch.isSurrogate()) {
            result.push_back('?');
            continue;
        }
        char sequence[kMaxUtf8Length];
        result.append(sequence, EncodeUtf8(code, sequence));
    }
    return result;
}

bool HasLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

// The length of the first count bytes of text without a UTF-8 sequence
// that they hold only in part.
std::size_t WholeSequences(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    while (end < count) {
        // Decodes from the whole rest of the text, not just the first count bytes, so a sequence
        // crossing the limit shows its full length and is left out.
        Utf8Char c = DecodeUtf8(text.substr(end));
        if (end + c.length > count) break;
        end += c.length;
    }
    return end;
}

}  // namespace

void SetTextEncoding(TextEncoding encoding) {
    g_encoding = encoding;
}

TextEncoding CurrentTextEncoding() {
    return g_encoding;
}

QString FromAnsi(std::string_view text) {
    return g_encoding == TextEncoding::kUtf8 ? FromUtf8(text) : FromWindows1252(text);
}

std::string ToAnsi(QStringView text) {
    return g_encoding == TextEncoding::kUtf8 ? ToUtf8(text) : ToWindows1252(text);
}

bool IsAnsi(QStringView text) {
    if (g_encoding == TextEncoding::kUtf8) return !HasLoneSurrogate(text);
    // A character without a byte turns into "?" and no longer matches, while a real "?" survives
    // the round trip.
    return FromWindows1252(ToWindows1252(text)) == text;
}

QString FromWindows1252(std::string_view text) {
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < text.size(); ++i)
        result[static_cast<qsizetype>(i)] = QChar(CharOfByte(static_cast<unsigned char>(text[i])));
    return result;
}

std::string ToolkitText(std::string_view windows1252) {
    if (g_encoding == TextEncoding::kUtf8) return Windows1252ToUtf8(windows1252);
    return std::string(windows1252);
}

std::size_t CountCharacters(QStringView text) {
    std::size_t count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return count;
}

std::size_t CountCharacters(std::string_view text) {
    return g_encoding == TextEncoding::kUtf8 ? CountUtf8(text) : text.size();
}

std::string FirstCharacters(std::string_view text, std::size_t count) {
    if (g_encoding == TextEncoding::kWindows1252) return std::string(text.substr(0, count));
    std::size_t end = 0;
    for (std::size_t taken = 0; end < text.size() && taken < count; ++taken) {
        end += DecodeUtf8(text.substr(end)).length;
    }
    return std::string(text.substr(0, end));
}

std::size_t CopyText(char* buffer, std::size_t count, std::string_view text) {
    // Without this, count - 1 would wrap around to a huge number.
    if (count == 0) return 0;
    std::size_t n = std::min(count - 1, text.size());
    // Only a shortened text can end inside a sequence. For "ab" and a three-byte character with
    // count 5, n drops from 4 to 2.
    if (g_encoding == TextEncoding::kUtf8 && n < text.size()) n = WholeSequences(text, n);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

}  // namespace zelta::ui
