// zelta-cli run: installs the keyboard hook on a real keyboard and translates
// until SIGINT, SIGTERM or SIGHUP. Prints the new map's name on standard
// output for every switch by a selector hotkey or an application rule
// ("(rule PATTERN)" after it), nothing per keystroke. With --verbose it also
// says on standard error which backend and layout it types with, and each
// change of the layout.
//
// The main thread sleeps in poll() until a stop signal arrives (read from a
// signalfd) or the library says that its status may have changed (a byte in
// a pipe): it does nothing while nothing happens.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/unique_fd.h"
#include "tools/cli/commands.h"
#include "tools/cli/map_announcement.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::cli {

namespace {

// Blocked in this thread and so in every thread the library starts after it,
// the stop signals wait in the signalfd instead of ending the process: one
// that arrives during INSTALL still ends the run cleanly.
int OpenStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, signal);
    if (pthread_sigmask(SIG_BLOCK, &stop, nullptr) != 0) return -1;
    return signalfd(-1, &stop, SFD_CLOEXEC);
}

int status_write_fd = -1;
bool verbose = false;

// On the hook's or the backend's thread: one byte wakes the main thread.
// A full pipe already holds a wake-up, so a failed write loses nothing.
void OnStatusChange(void*) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(status_write_fd, &byte, 1);
}

void Drain(int fd) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

// With --verbose: the layout the backend types with, when it is another than
// the one said last.
void SayLayout(std::optional<std::string>& said) {
    if (!verbose) return;
    std::string layout = ZeltaKeyboardLayout();
    if (layout == said) return;
    said = layout;
    if (layout.empty()) {
        std::fprintf(stderr, "zelta-cli run: keyboard %s\n", ZeltaKeyboardName());
    } else {
        std::fprintf(stderr, "zelta-cli run: keyboard %s, layout %s\n", ZeltaKeyboardName(),
                     layout.c_str());
    }
}

// Waits for a stop signal (0) or a lost keyboard (1); prints every switch of
// the map on the way.
int Translate(int signal_fd, int status_fd) {
    std::optional<std::string> layout;
    SayLayout(layout);
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {status_fd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "zelta-cli run: cannot wait: %s\n", std::strerror(errno));
            return 1;
        }
        if (fds[0].revents != 0) return 0;
        if (fds[1].revents == 0) continue;
        Drain(status_fd);
        SayLayout(layout);
        std::string switched = MapAnnouncement();
        if (!switched.empty()) {
            std::printf("%s\n", switched.c_str());
            std::fflush(stdout);
        }
        if (GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING) == 0) {
            std::fprintf(stderr, "zelta-cli run: the keyboard was lost: %s\n",
                         ZeltaKeyboardError());
            return 1;
        }
    }
}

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
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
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

    UniqueFd signal_fd(OpenStopSignals());
    int status_pipe[2];
    if (signal_fd.get() < 0 || pipe2(status_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "zelta-cli run: cannot wait for signals: %s\n", std::strerror(errno));
        return 1;
    }
    UniqueFd status_read(status_pipe[0]), status_write(status_pipe[1]);
    status_write_fd = status_write.get();
    ZeltaSetStatusListener(&OnStatusChange, nullptr);

    INSTALL(0, ini);
    int code = 0;
    if (GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING) == 0) {
        std::string reason = ZeltaKeyboardError();
        std::fprintf(stderr, "zelta-cli run: the keyboard cannot be reached: %s\n",
                     reason.empty() ? "no reason given" : reason.c_str());
        code = 1;
    } else {
        std::fprintf(stderr,
                     "zelta-cli run: translating keystrokes (%s), map \"%s\"; stop with Ctrl+C\n",
                     ZeltaKeyboardName(), ForTerminal(MAPBYINDEX(GETSELECTED())).c_str());
        // Said once: the desktop will not change while the run lasts.
        if (const std::string unfollowed = ZeltaFocusError(); !unfollowed.empty()) {
            std::fprintf(stderr, "zelta-cli run: %s\n", unfollowed.c_str());
        }
        code = Translate(signal_fd.get(), status_read.get());
    }
    UNINSTALL();
    ZeltaSetStatusListener(nullptr, nullptr);
    return code;
}

}  // namespace zelta::cli
