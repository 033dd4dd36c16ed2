// ZeltaTypeText: typing a text without the hook, for zelta-cli type. It uses
// none of the library's state, so it takes no lock and may run beside an
// installed hook.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "platform/hook/backends/backends.h"
#include "zelta_keyboard.h"

namespace {

// Copies at most capacity - 1 bytes and then writes the terminator, so a capacity of 4 turns
// "abcdef" into "abc". With a null buffer or a capacity of 0 or less nothing is written, so a
// caller may do without the message.
void CopyMessage(const std::string& text, char* out, int capacity) {
    if (out == nullptr || capacity <= 0) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string CodePoints(const std::vector<char32_t>& characters) {
    std::string text;
    for (char32_t c : characters) {
        // The longest piece, ", U+10FFFF", takes 10 characters and the terminator, so 16 bytes are
        // enough. The separator depends on text being empty, which leaves it out before the first
        // code only.
        char code[16];
        std::snprintf(code, sizeof code, "%sU+%04X", text.empty() ? "" : ", ",
                      static_cast<unsigned>(c));
        text += code;
    }
    return text;
}

bool KnownKeyboard(std::string_view name) {
    return name == "auto" || name == "x11" || name == "wayland" || name == "evdev";
}

int Finish(int result, const std::string& text, char* message, int capacity) {
    CopyMessage(text, message, capacity);
    return result;
}

}  // namespace

extern "C" int ZeltaTypeText(const char* keyboard, const char* utf8, size_t length, char* message,
                             int capacity) {
    CopyMessage("", message, capacity);
    // The null test has to come first: KnownKeyboard takes a string_view, which must not be built
    // from a null pointer.
    if (keyboard == nullptr || !KnownKeyboard(keyboard)) {
        return Finish(-1, "no keyboard of that name: auto, x11, wayland or evdev\n", message,
                      capacity);
    }
    // A null text counts as empty whatever length says, and ends below as "nothing to type".
    const std::string_view bytes = utf8 != nullptr ? std::string_view(utf8, length) : "";
    // The whole text is checked before the first character is decoded or typed, so a bad byte near
    // the end does not leave half a text behind.
    if (const std::size_t bad = zelta::FirstInvalidUtf8(bytes); bad < bytes.size()) {
        return Finish(ZELTA_TYPED_NOTHING,
                      "the text is not UTF-8 at byte " + std::to_string(bad) + "; nothing typed\n",
                      message, capacity);
    }
    std::vector<char32_t> text;
    for (std::string_view rest = bytes; !rest.empty();) {
        const zelta::Utf8Char c = zelta::DecodeUtf8(rest);
        text.push_back(c.code);
        rest.remove_prefix(c.length);
    }
    if (text.empty()) return Finish(ZELTA_TYPED_NOTHING, "nothing to type\n", message, capacity);

    const zelta::hook::TypingReport report = zelta::hook::TypeText(keyboard, text);
    std::string lines = report.message;
    if (report.failed) return Finish(ZELTA_TYPED_NOTHING, lines, message, capacity);
    if (report.untyped.empty()) return Finish(ZELTA_TYPED_ALL, lines, message, capacity);
    std::size_t typed = 0;
    for (char32_t c : text) {
        // Counts places in the text, not different characters: the comparison adds 1 or 0. For
        // "aab" with only b untyped, typed is 2 and the result is ZELTA_TYPED_PART; with a and b
        // both untyped it is 0 and the result is ZELTA_TYPED_NOTHING.
        typed += std::find(report.untyped.begin(), report.untyped.end(), c) == report.untyped.end();
    }
    lines += (typed == 0 ? "nothing could be typed: " : "not typed: ") +
             CodePoints(report.untyped) + "\n";
    return Finish(typed == 0 ? ZELTA_TYPED_NOTHING : ZELTA_TYPED_PART, lines, message, capacity);
}
