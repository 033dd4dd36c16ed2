// zelta-cli: check a configuration file, watch what every keystroke would do,
// run the keyboard hook without the editor, exchange maps, convert a file's
// encoding, and type a text.

#include <cstdio>
#include <cstring>

#include "tools/cli/commands.h"
#include "zeltalib.h"

namespace {

// Printed on standard output for a help request and on standard error when no command is given, so
// a script that captures the output does not take the usage text for a result.
constexpr char kUsage[] =
    "Usage: zelta-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  check [--ini PATH]                  show the maps, selectors and dead keys of a\n"
    "                                      configuration file and every line that is\n"
    "                                      ignored or cut (exit 0 clean, 1 something\n"
    "                                      ignored, 2 unreadable)\n"
    "  simulate [--ini PATH]               run the library on a simulated keyboard driven\n"
    "                                      by a script on standard input\n"
    "  run [--ini PATH] [--keyboard NAME]  translate the real keyboard until interrupted\n"
    "                                      (NAME: auto, x11, evdev, sim); --verbose\n"
    "                                      also names the layout it types with\n"
    "  export [--ini PATH] MAP FILE [NAME] copy a map into a map exchange file\n"
    "  import [--ini PATH] FILE MAP [NAME] copy a map from an exchange file as a new map\n"
    "  upgrade [--ini PATH]                convert a configuration file of the old layout\n"
    "  convert --to ENCODING [--ini PATH]  convert a configuration file's texts to\n"
    "                                      ENCODING: utf-8 or windows-1252 (exit 0\n"
    "                                      converted or so already, 2 not converted)\n"
    "  type [--keyboard NAME] [--file FILE] [TEXT]\n"
    "                                      type TEXT, FILE or standard input into the\n"
    "                                      focused window (NAME: x11, wayland, evdev;\n"
    "                                      exit 0 typed, 1 some characters not, 2 none)\n"
    "\n"
    "PATH defaults to ZELTA.INI; a name without a directory is looked up in\n"
    "$XDG_CONFIG_HOME/zelta/ (~/.config/zelta/).\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

// The function gets the arguments after the command word, so its argc can be 0 and argv[0] is its
// first option, not a program name. What it returns becomes the exit code of the process.
struct Command {
    const char* name;
    int (*run)(int, char**);
};

// Searched from the top for an exact match of the name. The usage text is not built from this
// table, so a new command has to be entered in both.
constexpr Command kCommands[] = {
    {"check", zelta::cli::CheckCommand},     {"simulate", zelta::cli::SimulateCommand},
    {"run", zelta::cli::RunCommand},         {"export", zelta::cli::ExportCommand},
    {"import", zelta::cli::ImportCommand},   {"upgrade", zelta::cli::UpgradeCommand},
    {"convert", zelta::cli::ConvertCommand}, {"type", zelta::cli::TypeCommand},
};

}  // namespace

// Exit code 2 stands for a command line that names no known command; past that point the chosen
// command decides the code.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* word = argv[1];
    // Help and version are recognised as the first word only; in "check --help" the option goes to
    // the check command.
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
        std::strcmp(word, "help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(word, "--version") == 0) {
        std::printf("zelta-cli %s (library stamp %08X)\n", ZELTA_PROJECT_VERSION,
                    GETZELTAVERSION());
        return 0;
    }
    for (const Command& command : kCommands) {
        // Drops the program name and the command word: for "zelta-cli check --ini a.ini" argc is
        // 4, and the command gets 2 arguments, "--ini" and "a.ini".
        if (std::strcmp(word, command.name) == 0) return command.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "zelta-cli: unknown command \"%s\"; see zelta-cli --help\n", word);
    return 2;
}
