#include "platform/ui/ansi_text.h"

#include <algorithm>
#include <array>

namespace zelta::ui {
namespace {

// Characters of the bytes 0x80 to 0x9F; the undefined ones keep their own
// number (U+0081, ...), so they survive the trip through Qt.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t CharOfByte(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
    return byte;
}

char ByteOfChar(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<char>(ch);
    auto found = std::find(kHighControls.begin(), kHighControls.end(), ch);
    if (found == kHighControls.end()) return '?';
    return static_cast<char>(0x80 + (found - kHighControls.begin()));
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

std::size_t CopyText(char* buffer, std::size_t count, std::string_view text) {
    if (count == 0) return 0;
    const std::size_t n = std::min(count - 1, text.size());
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

}  // namespace zelta::ui
