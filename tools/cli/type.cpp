// zelta-cli type: types a text into the focused window through the
// library's typists, as the hook types its texts, without installing the hook
// or grabbing a keyboard: a scriptable way to type any character.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "tools/cli/commands.h"
#include "zelta_keyboard.h"

namespace zelta::cli {

namespace {

// The keyboard names must stay in step with the list at the end of ParseTypeOptions, and the exit
// codes with what TypeCommand returns.
constexpr char kTypeUsage[] =
    "Usage: zelta-cli type [--keyboard x11|wayland|evdev] [--file FILE] [TEXT]\n"
    "\n"
    "Types TEXT (UTF-8) into the focused window, or the text of FILE, or\n"
    "standard input when neither is given (\"-\" as FILE too). A newline\n"
    "types Return and a tab Tab; other controls type nothing. Put -- before a\n"
    "TEXT that begins with -.\n"
    "\n"
    "  --keyboard x11      through XTest on DISPLAY (the default in an X session)\n"
    "  --keyboard wayland  through the compositor's virtual keyboard (the default\n"
    "                      under Wayland); where the compositor has none (GNOME,\n"
    "                      KDE), through a uinput keyboard with Ctrl+Shift+U for\n"
    "                      what the layout lacks\n"
    "  --keyboard evdev    through a uinput keyboard with the desktop's layout and\n"
    "                      the entry MIRLA_UNICODE_INPUT chooses (the console's)\n"
    "\n"
    "Exit 0 when everything was typed, 1 when some characters could not be\n"
    "(named on standard error), 2 for bad usage or when nothing could be typed.\n";

// The pointers borrow from argv or string literals, so nothing is freed and argv must outlive the
// options. Null means not given, which differs from an empty TEXT: "" counts as a text, while null
// in both file and text selects standard input.
struct TypeOptions {
    const char* keyboard = "auto";
    const char* file = nullptr;
    const char* text = nullptr;
};

// Returns false, with the message printed, for bad usage.
bool ParseTypeOptions(int argc, char** argv, TypeOptions& options) {
    // Starts at 0, so argv must hold only the words after the command's name.
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        const bool takes_value =
            std::strcmp(word, "--keyboard") == 0 || std::strcmp(word, "--file") == 0;
        // Tested before the branches below, whose ++i would otherwise step past the last word.
        if (takes_value && i + 1 >= argc) {
            std::fprintf(stderr, "zelta-cli type: %s needs a value\n", word);
            return false;
        }
        if (std::strcmp(word, "--keyboard") == 0) {
            // The ++i consumes the value, so it is not parsed as an option itself: in "--file -"
            // the "-" becomes the file. A repeated option overrides the earlier one.
            options.keyboard = argv[++i];
        } else if (std::strcmp(word, "--file") == 0) {
            options.file = argv[++i];
        } else if (word[0] == '-' && word[1] != '\0' && options.text == nullptr &&
                   std::strcmp(word, "--") != 0) {
            // A lone "-" does not get here, since its second character is the terminator; it
            // becomes the TEXT.
            std::fprintf(stderr, "zelta-cli type: unknown option \"%s\"\n", word);
            return false;
        } else if (std::strcmp(word, "--") == 0 && i + 1 < argc && options.text == nullptr) {
            // Takes the next word unexamined: for "-- -x" the text is "-x".
            options.text = argv[++i];
        } else if (options.text == nullptr) {
            options.text = word;
        } else {
            std::fprintf(stderr, "zelta-cli type: one text only (quote it)\n");
            return false;
        }
    }
    if (options.text != nullptr && options.file != nullptr) {
        std::fprintf(stderr, "zelta-cli type: a TEXT or --file, not both\n");
        return false;
    }
    // "auto" is the default in TypeOptions, so it has to pass here when no --keyboard is given.
    for (const char* known : {"auto", "x11", "wayland", "evdev"}) {
        if (std::strcmp(options.keyboard, known) == 0) return true;
    }
    std::fprintf(stderr, "zelta-cli type: unknown keyboard \"%s\" (x11, wayland or evdev)\n",
                 options.keyboard);
    return false;
}

// Empty input gives an empty string, not nullopt: inserting no characters sets failbit on bytes,
// which is not tested, and leaves in alone.
std::optional<std::string> ReadAll(std::istream& in) {
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

// The text to type; nullopt, with the message printed, when it cannot be read.
std::optional<std::string> TextOf(const TypeOptions& options) {
    if (options.text != nullptr) return std::string(options.text);
    if (options.file == nullptr || std::strcmp(options.file, "-") == 0) {
        std::optional<std::string> text = ReadAll(std::cin);
        if (!text) std::fprintf(stderr, "zelta-cli type: cannot read standard input\n");
        return text;
    }
    std::ifstream file(options.file, std::ios::binary);
    std::optional<std::string> text = file ? ReadAll(file) : std::nullopt;
    if (!text) {
        // errno still has to hold the reason from the failed open, so make no other library call
        // before this one.
        std::fprintf(stderr, "zelta-cli type: cannot read %s: %s\n", options.file,
                     std::strerror(errno));
    }
    return text;
}

// Prefixes each line of a null-terminated message. "a\nb\n" prints two lines, with no blank one
// after the last newline, and an empty message prints nothing.
void PrintLines(const char* message) {
    for (const char* line = message; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        const int length =
            end != nullptr ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
        std::fprintf(stderr, "zelta-cli type: %.*s\n", length, line);
        // Skips the newline too; without one, line lands on the terminator and the loop ends.
        line += length + (end != nullptr ? 1 : 0);
    }
}

}  // namespace

int TypeCommand(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kTypeUsage, stdout);
            return 0;
        }
    }
    TypeOptions options;
    if (!ParseTypeOptions(argc, argv, options)) {
        // ParseTypeOptions has already printed the specific complaint; this only adds where to
        // look.
        std::fputs("See zelta-cli type --help.\n", stderr);
        return 2;
    }
    const std::optional<std::string> text = TextOf(options);
    if (!text) return 2;
    char message[4096];
    // The size goes along with the data, so a file's text may contain null bytes.
    const int result =
        ZeltaTypeText(options.keyboard, text->data(), text->size(), message, sizeof message);
    // Runs whatever the result, so message must hold a terminated string even on success.
    PrintLines(message);
    // Any negative result becomes exit code 2; 0 and 1 pass through unchanged.
    return result < 0 ? 2 : result;
}

}  // namespace zelta::cli
