#include "platform/ui/ansi_text.h"

#include <algorithm>

#include "common/windows1252.h"

namespace zelta::ui {
namespace {

// The five bytes the code page leaves undefined stand for the control
// characters of their own number (U+0081, ...), so they survive the trip
// through Qt.
char16_t CharOfByte(unsigned char byte) {
    char32_t c = Windows1252ToUnicode(byte);
    return static_cast<char16_t>(c != 0 || byte == 0 ? c : byte);
}

char ByteOfChar(char16_t ch) {
    if (auto byte = UnicodeToWindows1252(ch)) return static_cast<char>(*byte);
    if (ch == 0) return '\0';
    for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        if (ch == undefined) return static_cast<char>(undefined);
    }
    return '?';
}

}  // namespace

QString FromAnsi(std::string_view text) {
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < text.size(); ++i)
        result[static_cast<qsizetype>(i)] = QChar(CharOfByte(static_cast<unsigned char>(text[i])));
    return result;
}

std::string ToAnsi(QStringView text) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A pair of surrogates is one character Windows-1252 lacks.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        result.push_back(ch.isSurrogate() ? '?' : ByteOfChar(ch.unicode()));
    }
    return result;
}

bool IsAnsi(QStringView text) {
    return FromAnsi(ToAnsi(text)) == text;
}

std::size_t CopyText(char* buffer, std::size_t count, std::string_view text) {
    if (count == 0) return 0;
    const std::size_t n = std::min(count - 1, text.size());
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

}  // namespace zelta::ui
