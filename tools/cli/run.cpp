// zelta-cli run: installs the keyboard hook on a real keyboard and translates
// until SIGINT or SIGTERM. Prints the new map's name on standard output for
// every switch by a selector hotkey, nothing per keystroke.

#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/cli/commands.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::cli {

namespace {

volatile sig_atomic_t stop_requested = 0;

void RequestStop(int) {
    stop_requested = 1;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// How often the map-changed flag is read; a switch shows within this time.
constexpr long kPollNanoseconds = 50L * 1000 * 1000;

}  // namespace

int RunCommand(int argc, char** argv) {
    const char* ini = "ZELTA.INI";
    if (!TakeIniOption(argc, argv, ini)) return 2;
    const char* keyboard = "auto";
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keyboard") == 0 && i + 1 < argc) {
            keyboard = argv[++i];
        } else if (std::strncmp(argv[i], "--keyboard=", 11) == 0) {
            keyboard = argv[i] + 11;
        } else {
            std::fprintf(stderr, "zelta-cli run: unexpected argument \"%s\"\n", argv[i]);
            return 2;
        }
    }
    if (!UsableFile("run", ini, FileUse::kReadOrCreate)) return 2;
    if (ZeltaSelectKeyboard(keyboard) != 0) {
        std::fprintf(stderr, "zelta-cli run: unknown keyboard \"%s\" (auto, x11, evdev, sim)\n",
                     keyboard);
        return 2;
    }

    // Signals that arrive during INSTALL still end the run cleanly.
    CatchStopSignals();
    INSTALL(0, ini);
    if (GETSTATUS(1) == 0) {
        std::string reason = ZeltaKeyboardError();
        UNINSTALL();
        std::fprintf(stderr, "zelta-cli run: the keyboard cannot be reached: %s\n",
                     reason.empty() ? "no reason given" : reason.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "zelta-cli run: translating keystrokes (%s), map \"%s\"; stop with Ctrl+C\n",
                 ZeltaKeyboardName(), MAPBYINDEX(GETSELECTED()));

    while (!stop_requested) {
        timespec pause{0, kPollNanoseconds};
        nanosleep(&pause, nullptr);
        if (GETSTATUS(0) != 0) {
            std::printf("%s\n", MAPBYINDEX(GETSELECTED()));
            std::fflush(stdout);
        }
        if (GETSTATUS(1) == 0 && !stop_requested) {
            std::fprintf(stderr, "zelta-cli run: the keyboard was lost: %s\n",
                         ZeltaKeyboardError());
            UNINSTALL();
            return 1;
        }
    }
    UNINSTALL();
    return 0;
}

}  // namespace zelta::cli
