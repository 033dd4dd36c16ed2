// zelta-cli simulate: the library on the simulated keyboard, driven line by
// line from standard input. Each key event prints what the hook did, in order.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/utf8.h"
#include "hooklib/core/app_rules.h"
#include "tools/cli/commands.h"
#include "tools/cli/map_announcement.h"
#include "tools/cli/simulated_keyboard.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::cli {

namespace {

constexpr char kDefaultIni[] = "ZELTA.INI";

// The character itself after its number, as UTF-8, where it shows as one.
void PrintChar(std::uint32_t code) {
    // Space counts as a control here, because it would not show at the end of the line: 65 prints
    // "char 65 A", but 32 prints just "char 32". A code that EncodeUtf8 gives no bytes for also
    // prints as its number alone.
    bool control = code < 0x21 || code == 0x7F || (code >= 0x80 && code < 0xA0);
    char utf8[kMaxUtf8Length];
    std::size_t length = control ? 0 : EncodeUtf8(code, utf8);
    if (length == 0) {
        std::printf("char %u\n", static_cast<unsigned>(code));
    } else {
        std::printf("char %u %.*s\n", static_cast<unsigned>(code), static_cast<int>(length), utf8);
    }
}

// Names as the loaded file holds them.
bool LoadedFileIsUtf8() {
    return ZeltaTextEncoding() == ZELTA_ENCODING_UTF8;
}
// The way back from ForTerminal: a name typed as UTF-8 is turned into the encoding of the loaded
// file, so that it can match a name held there. If the conversion reports misfits, the name goes
// on as it was typed.
std::string ForLibrary(const std::string& name) {
    if (LoadedFileIsUtf8()) return name;
    Windows1252Text text = Utf8ToWindows1252(name);
    return text.misfits.empty() ? text.bytes : name;
}

void PrintOp(void*, int op, std::uint32_t value) {
    switch (op) {
        case ZELTA_SIM_CHAR:
            PrintChar(value);
            break;
        case ZELTA_SIM_YIELD:
            std::puts("yield");
            break;
        case ZELTA_SIM_PASS:
            std::puts("pass");
            break;
        default:
            break;
    }
}

// Tells KeyEvent whether the hook let the key through. RecordOp sets it and KeyEvent clears it
// before every hook call; it stands outside Simulation because the sink is registered with a null
// context.
bool passed = false;

void RecordOp(void* context, int op, std::uint32_t value) {
    if (op == ZELTA_SIM_PASS) passed = true;
    PrintOp(context, op, value);
}

// Prints only when all three values are those of the capture notification; other messages to the
// window leave no trace in the output.
void PrintNotify(void*, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
    if (message == ZELTA_WM_COMMAND && wparam == ZELTA_CAPTURE_ID &&
        lparam == ZELTA_CAPTURE_LPARAM) {
        std::puts("notify");
    }
}

// Reads a whole decimal number in [low, high]; false for anything else.
bool ReadNumber(const char* text, long low, long high, long& value) {
    // strtol turns an empty text into 0 without an error, so it has to be refused first.
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // errno catches a number too large for long, and *end catches trailing characters as in "12x".
    // The caller's value is written only after all the checks have passed.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

// Carriage returns separate words too, so a script with CRLF line ends reads the same. Runs of
// separators give no empty words.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// The text after the one space that follows the command word, byte for byte.
std::string RestAfterWord(const std::string& line, const std::string& word) {
    // The word is the first on its line, so find meets it before any repetition in the text. For
    // "decode A" end is 6 and the rest starts at 7; a second space after the word would belong to
    // the text.
    std::size_t end = line.find(word) + word.size();
    return line.size() > end + 1 ? line.substr(end + 1) : std::string();
}

// What lasts from one script line to the next. The window and the file name are kept so that
// "install" can install again after "uninstall"; ini is not owned and must outlive the run.
struct Simulation {
    const char* ini;
    ZeltaWindow window;
    SimulatedKeyboard keyboard;

    // Copies the modifiers of the simulated keyboard into the library's key states: Shift,
    // Control, Menu (Alt) and Caps Lock. It has to run after each change of the keyboard, or the
    // two would disagree.
    void ApplyKeyStates() {
        ZeltaSimSetKeyState(0x10, keyboard.ShiftState());
        ZeltaSimSetKeyState(0x11, keyboard.ControlState());
        ZeltaSimSetKeyState(0x12, keyboard.MenuState());
        ZeltaSimSetKeyState(0x14, keyboard.CapitalState());
    }

    // Reads "down SCAN[e] [vk=N]" or the same with "up", where a trailing "e" marks an extended
    // key. "down 29e" is scan code 29 with the extended flag, the right Ctrl key, and gets virtual
    // key 17 (0x11) unless vk= names another.
    bool KeyEvent(bool down, const std::vector<std::string>& words) {
        if (words.size() < 2 || words.size() > 3) return false;
        std::string scan_text = words[1];
        bool extended = !scan_text.empty() && scan_text.back() == 'e';
        if (extended) scan_text.pop_back();
        long scan = 0;
        // The upper limit of 127 keeps the scan code inside the layout table and leaves bit 7 free
        // for the extended flag in the index of held keys.
        if (!ReadNumber(scan_text.c_str(), 1, 127, scan)) return false;
        long vk = UsVirtualKey(static_cast<std::uint8_t>(scan), extended);
        if (words.size() == 3) {
            if (words[2].rfind("vk=", 0) != 0) return false;
            if (!ReadNumber(words[2].c_str() + 3, 0, 65535, vk)) return false;
        }
        auto s = static_cast<std::uint8_t>(scan);
        auto v = static_cast<std::uint16_t>(vk);
        SimulatedKeyboard::Event event =
            down ? keyboard.Press(s, extended, v) : keyboard.Release(s, extended, v);
        // The key states are brought up to date before the hook is called, so a modifier's own
        // press already counts while it is handled.
        ApplyKeyStates();
        passed = false;
        std::int32_t result = KEYBOARDHOOK(0, event.virtual_key, event.key_data);
        // The flag is read straight after the call, so this relies on the sink having run by then.
        // A result of -1 without a pass means that the key itself goes no further; characters may
        // have been printed before.
        if (!passed && result == -1) std::puts("swallow");
        return true;
    }

    // Runs one command; false when the line cannot be read.
    bool Run(const std::string& line) {
        std::vector<std::string> words = SplitWords(line);
        // There is at least one word: SimulateCommand skips lines made up of the same blanks that
        // SplitWords splits at.
        const std::string& word = words[0];
        std::size_t n = words.size();
        long value = 0;
        // Leaves the number in value as a side effect, so it must be called before value is used.
        // The limits of 0 to 255 used below make the casts to uint8_t lossless. If it fails, the
        // line matches no command and ends at the final return false.
        auto one_number = [&](long low, long high) {
            return n == 2 && ReadNumber(words[1].c_str(), low, high, value);
        };
        if (word == "down" || word == "up") return KeyEvent(word == "down", words);
        // The comma operator makes the call first and then reports the line as read, whatever the
        // library did with it.
        if (word == "demo" && one_number(0, 255)) return SETDEMO(static_cast<uint8_t>(value)), true;
        if (word == "silent" && one_number(0, 255)) {
            SETSILENT(static_cast<uint8_t>(value));
            return true;
        }
        if (word == "select" && one_number(0, 255))
            return SELECTMAP(static_cast<uint8_t>(value)), true;
        if (word == "loadmaps" && n == 1) return LOADMAPS(), true;
        if (word == "loadamap" && one_number(0, 255))
            return LOADAMAP(static_cast<uint8_t>(value)), true;
        if (word == "uninstall" && n == 1) return UNINSTALL(), true;
        if (word == "install" && n == 1) return INSTALL(window, ini), true;
        if (word == "focus" && one_number(0, 1))
            return ZeltaSimSetFocus(static_cast<int>(value)), true;
        if (word == "app" && (n == 2 || n == 3)) return FocusApplication(words), true;
        if (word == "current" && n == 1) return PrintCurrent(), true;
        // Without a number it asks for the map-changed flag. Reading that flag also clears it, so
        // a second "status" tells only of changes made since the first.
        if (word == "status" && (n == 1 || one_number(0, 255))) {
            std::printf("%u\n", GETSTATUS(n == 1 ? static_cast<uint8_t>(ZELTA_STATUS_MAP_CHANGED)
                                                 : static_cast<uint8_t>(value)));
            return true;
        }
        if (word == "selected" && n == 1) return std::printf("%u\n", GETSELECTED()), true;
        if (word == "count" && n == 1) return std::printf("%u\n", GETLOADEDMAPS()), true;
        if (word == "scan" && n == 1) return std::printf("%u\n", GETSCAN()), true;
        if (word == "version" && n == 1) return std::printf("%08X\n", GETZELTAVERSION()), true;
        if (word == "name" && one_number(0, 255)) {
            std::printf("%s\n", ForTerminal(MAPBYINDEX(static_cast<uint8_t>(value))).c_str());
            return true;
        }
        // Takes the rest of the line instead of a word, because a map name may contain spaces.
        if (word == "index") {
            std::printf("%u\n", INDEXBYMAP(ForLibrary(RestAfterWord(line, word)).c_str()));
            return true;
        }
        if (word == "code") return Code(words);
        if (word == "decode") return Decode(RestAfterWord(line, word));
        if (word == "strcode") return StrCode(line);
        if (word == "strdecode") {
            std::string text = RestAfterWord(line, word);
            // STRDECODE needs a writable, terminated text, so it gets a copy with a zero byte
            // added.
            std::vector<char> buffer(text.begin(), text.end());
            buffer.push_back('\0');
            std::printf("%s\n", STRDECODE(buffer.data()));
            return true;
        }
        return false;
    }

    // "app INSTANCE [CLASS]": the focused application's names, byte for
    // byte; "-" for a name not known.
    static void FocusApplication(const std::vector<std::string>& words) {
        // A missing word and "-" both become a null pointer. The other pointers lead into words,
        // so they are good only as long as that vector lives.
        auto name = [&](std::size_t i) {
            return i < words.size() && words[i] != "-" ? words[i].c_str() : nullptr;
        };
        ZeltaSetFocusedApplication(name(1), name(2));
    }

    // The current map's number and name, and the rule that gave it with
    // the map the user chose.
    static void PrintCurrent() {
        // With a rule in force the line has the form "2 Greek (rule xterm; chosen 1 French)":
        // first the map in use, then the pattern and the map that the user had chosen.
        uint8_t current = GETSELECTED();
        std::printf("%u %s", current, ForTerminal(MAPBYINDEX(current)).c_str());
        char rule[kAppPatternLength + 1];
        if (ZeltaCurrentRule(rule, sizeof rule) > 0) {
            uint8_t chosen = ZeltaChosenMap();
            std::printf(" (rule %s; chosen %u %s)", ForTerminal(rule).c_str(), chosen,
                        ForTerminal(MAPBYINDEX(chosen)).c_str());
        }
        std::printf("\n");
    }

    bool Code(const std::vector<std::string>& words) {
        long scan = 0, modifiers = 0;
        if (words.size() != 3 || !ReadNumber(words[1].c_str(), 0, 255, scan) ||
            !ReadNumber(words[2].c_str(), 0, 255, modifiers)) {
            return false;
        }
        // The result is printed before the return because it may lie in this local buffer.
        char code[8];
        std::printf("%s\n",
                    CODE(code, static_cast<uint8_t>(scan), static_cast<uint8_t>(modifiers)));
        return true;
    }

    // A text that cannot be decoded prints -1 and still counts as a line read, so the script goes
    // on.
    bool Decode(const std::string& text) {
        std::uint8_t scan = 0, modifiers = 0;
        if (DECODE(text.c_str(), &scan, &modifiers) == 0) {
            std::printf("%u %u\n", scan, modifiers);
        } else {
            std::puts("-1");
        }
        return true;
    }

    bool StrCode(const std::string& line) {
        // "strcode CAP TEXT": CAP is the word after the command's one space.
        std::string rest = RestAfterWord(line, "strcode");
        std::size_t space = rest.find(' ');
        // Without a space the whole rest is the capacity and the text is empty. "strcode 10 ab c"
        // gives capacity 10 and the text "ab c".
        std::string cap_text = rest.substr(0, space);
        std::string text = space == std::string::npos ? std::string() : rest.substr(space + 1);
        long capacity = 0;
        // The whole range of int16_t is let through, negative numbers included, so a script can
        // try odd capacities on STRCODE.
        if (!ReadNumber(cap_text.c_str(), -32768, 32767, capacity)) return false;
        // Room for the text however it grows, whatever capacity claims.
        std::vector<char> buffer(2 * text.size() + 2 +
                                 static_cast<std::size_t>(capacity > 0 ? capacity : 0));
        // The vector starts out zeroed and is longer than the text, so the copy stays terminated.
        // For "ab" with capacity 10 it holds 2 * 2 + 2 + 10 = 16 bytes; a negative capacity adds
        // nothing.
        std::memcpy(buffer.data(), text.data(), text.size());
        std::printf("%s\n", STRCODE(buffer.data(), static_cast<int16_t>(capacity)));
        return true;
    }
};

}  // namespace

// Runs the script to its end and returns 0, or stops at the first line it cannot read and returns
// 2, the code it also gives for bad arguments and an unusable file.
int SimulateCommand(int argc, char** argv) {
    const char* ini = kDefaultIni;
    if (!TakeIniOption(argc, argv, ini)) return 2;
    if (argc != 0) {
        std::fprintf(stderr, "zelta-cli simulate: unexpected argument \"%s\"\n", argv[0]);
        return 2;
    }
    if (!UsableFile("simulate", ini, FileUse::kReadOrCreate)) return 2;
    if (ZeltaSelectKeyboard("sim") != 0) {
        std::fprintf(stderr, "zelta-cli simulate: the library has no simulated keyboard\n");
        return 2;
    }
    // The keyboard, the sink, the window and the key states are all set before INSTALL, so
    // whatever the library emits while installing is already printed.
    ZeltaSimSetSink(&RecordOp, nullptr);
    Simulation simulation{ini, ZeltaRegisterWindow(&PrintNotify, nullptr), {}};
    simulation.ApplyKeyStates();
    INSTALL(simulation.window, ini);
    std::fflush(stdout);

    std::string line;
    int number = 0;
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::getchar()) != EOF && c != '\n') line.push_back(static_cast<char>(c));
        // Keeps a final newline from counting as one more line. A last line without a newline is
        // not empty and is still run; the loop ends after it because c is EOF.
        if (c == EOF && line.empty()) break;
        // Blank lines and comments are counted as well, so the number in an error message is the
        // line's place in the script.
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
        if (!simulation.Run(line)) {
            // Results so far go out before the error, which keeps the two in order when both
            // streams end in the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "zelta-cli simulate: line %d: cannot read \"%s\"\n", number,
                         line.c_str());
            UNINSTALL();
            return 2;
        }
        // Flushed after each command, so a program that drives this one through pipes can read the
        // answer before it sends the next line.
        std::fflush(stdout);
    }
    // The sink is removed only after UNINSTALL, so that anything emitted while uninstalling still
    // has somewhere to go.
    UNINSTALL();
    ZeltaSimSetSink(nullptr, nullptr);
    std::fflush(stdout);
    return 0;
}

}  // namespace zelta::cli
