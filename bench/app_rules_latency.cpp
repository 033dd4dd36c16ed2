// Application rules on the X11 backend, end to end on a private Xvfb under
// openbox: from the window manager's change of _NET_ACTIVE_WINDOW (as this
// program reads it on a connection of its own) to the rule's map being in
// effect, seen two ways: GETSELECTED naming the new map (the library in this
// process), and a key pressed at once typing the new map's text. Then the
// wake-ups of `zelta-cli run` over an idle stretch with the focus still.
// Not a test: run by hand (bench_app_rules_latency [rounds] [idle seconds]).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_x11/app_window.h"
#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/window_manager.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/context_switches.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace {

using namespace zelta::e2e;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The same numbers head the entries 30_N and 88_N in kIni, so a key and its entry have to change
// together.
constexpr unsigned kA = 30, kF12 = 88;

// Main is map 1 and Greek map 2, the numbers MeasureLatency expects for the plain and the ruled
// window. Key 30 types x in one and y in the other, which tells the maps apart, while key 88 types
// ! in both, so it can show that translation works whichever map is selected.
const char kIni[] =
    "[MAPS]\nMain=\nGreek=\n[Main]\n88_N=!\n30_N=x\n[Greek]\n88_N=!\n30_N=y\n"
    "[Applications]\nruled=Greek\n[ZELTA]\nSelected= 1\n";

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The zeros are what Report prints when a measurement gave no samples at all.
struct Stats {
    double median_us = 0;
    double p99_us = 0;
    double max_us = 0;
};

// Takes a copy, since sorting would otherwise reorder the caller's samples.
Stats Summarise(std::vector<double> samples) {
    Stats stats;
    if (samples.empty()) return stats;
    std::sort(samples.begin(), samples.end());
    stats.median_us = samples[samples.size() / 2];
    // Integer arithmetic picks an element that was really measured: of 1000 samples the one at
    // index 990, of a single sample the one at index 0.
    stats.p99_us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    stats.max_us = samples.back();
    return stats;
}

// The round count printed is the number of samples, two for each pass of the caller's loop when
// none is missing. Timeouts leave no sample and show in wrong alone.
void Report(const char* what, const std::vector<double>& samples, int wrong) {
    Stats stats = Summarise(samples);
    std::printf("%-52s median %6.0f us  p99 %6.0f us  max %6.0f us  (%zu rounds, %d wrong)\n", what,
                stats.median_us, stats.p99_us, stats.max_us, samples.size(), wrong);
}

// The root's _NET_ACTIVE_WINDOW as PropertyNotify reports its changes.
class ActiveWatch {
  public:
    explicit ActiveWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        atom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
        // Waits until the server has handled the selection, so that changes made after
        // construction are reported. False keeps events that are already queued.
        XSync(display_, False);
    }
    ~ActiveWatch() { XCloseDisplay(display_); }

    // Asks openbox to activate window, as a pager does.
    void Ask(Window window) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = window;
        message.xclient.message_type = atom_;
        message.xclient.format = 32;
        // Source indication 2 marks the request as a pager's. The fields left at zero by the
        // initialiser include the timestamp.
        message.xclient.data.l[0] = 2;
        // A client message to the root with these two masks reaches the window manager, which
        // holds the redirect selection there; it then decides on the activation.
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &message);
        XFlush(display_);
    }
    // Whether a change of the property has come (without waiting); its
    // moment in *when.
    bool Changed(Clock::time_point* when) {
        // Reads up to the first matching event and leaves later ones queued for the next call;
        // other events are dropped. The moment stored is when this program read the event, not the
        // server's timestamp.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == atom_) {
                *when = Clock::now();
                return true;
            }
        }
        return false;
    }
    // Asks the server for the current value, because PropertyNotify says only that the property
    // changed. Gives 0 when it is absent or not of type WINDOW.
    Window Active() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window active = 0;
        // Xlib hands over items of format 32 as unsigned long, even where that is 64 bits wide,
        // hence the cast below.
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), atom_, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) == Success &&
            count == 1)
            active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr) XFree(data);
        return active;
    }

  private:
    Display* display_;
    Atom atom_ = None;
};

// Activates target and spins until both the property change and
// GETSELECTED == map have been seen; the time between them, or -1.
double ToSelected(ActiveWatch& watch, AppWindow& target, std::uint8_t map) {
    // The target must not be active yet, with its map already selected, or there would be no
    // change to time. The caller ensures this by alternating between two windows.
    watch.Ask(target.window());
    Clock::time_point changed{}, selected{};
    bool seen_change = false;
    auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline) {
        // A change counts only if the root now names the target. A passing value on the way is
        // ignored, and the next change overwrites its moment.
        if (!seen_change && watch.Changed(&changed))
            seen_change = watch.Active() == target.window();
        // A default time point means "not seen yet", so only the first sight of the map is kept.
        // The loop never sleeps, as a sleep would add to the figure.
        if (selected == Clock::time_point{} && GETSELECTED() == map) selected = Clock::now();
        if (seen_change && selected != Clock::time_point{}) {
            // The library may switch maps before this connection reads the event. Selected at 100
            // us and changed at 130 us would give -30, which counts as 0.
            return std::max(0.0, Micros(selected - changed));
        }
    }
    return -1;
}

// Activates target, presses the key as soon as the change is seen and
// returns the time until its character came, or -1; *right when it was text.
double ToTyped(ActiveWatch& watch, PhysicalKeyboard& keyboard, AppWindow& target,
               const std::string& text, bool* right) {
    // Text left from an earlier round would otherwise satisfy the wait for one character.
    target.Clear();
    watch.Ask(target.window());
    Clock::time_point changed{};
    auto deadline = Clock::now() + 3s;
    bool seen = false;
    while (!seen && Clock::now() < deadline) {
        seen = watch.Changed(&changed) && watch.Active() == target.window();
    }
    // *right is left as it was, so the caller has to set it to false beforehand.
    if (!seen) return -1;
    // Pressed without looking at GETSELECTED: the new text comes only if the map is already in
    // effect for this key.
    keyboard.Press(kA);
    bool typed = target.WaitForCharacters(1, 3s);
    // Taken before the release and the last collecting, so that neither is part of the figure.
    Clock::time_point arrived = Clock::now();
    keyboard.Release(kA);
    target.Collect(0ms);
    *right = typed && target.text() == text;
    // A wrong character still gives its time; the caller counts it through *right.
    return typed ? Micros(arrived - changed) : -1;
}

// The key alone, with no change of focus: what ToTyped's figure holds
// besides the change.
double KeyAlone(PhysicalKeyboard& keyboard, AppWindow& target) {
    // Takes the same steps as ToTyped, but the clock starts at the press. The target must already
    // have the focus.
    target.Clear();
    Clock::time_point start = Clock::now();
    keyboard.Press(kA);
    bool typed = target.WaitForCharacters(1, 3s);
    Clock::time_point arrived = Clock::now();
    keyboard.Release(kA);
    target.Collect(0ms);
    return typed ? Micros(arrived - start) : -1;
}

void MeasureLatency(const std::string& display, const std::string& ini, int rounds) {
    PhysicalKeyboard keyboard(display);
    AppWindow ruled(display, "ruled", "Ruled");
    AppWindow plain(display, "plain", "Plain");
    ActiveWatch watch(display);
    // Activating plain here makes the first switch to ruled a real change of focus.
    if (!keyboard.ready() || !ruled.mapped() || !plain.mapped() || !plain.Activate()) {
        std::fprintf(stderr, "bench_app_rules_latency: no keyboard or no windows\n");
        return;
    }
    // Must come before the library is installed, as an X11 client finds its server through this
    // variable and INSTALL is not told the display.
    setenv("DISPLAY", display.c_str(), 1);
    ZeltaSelectKeyboard("x11");
    INSTALL(0, ini.c_str());
    // Taps until a character arrives, which shows that the installed map translates; gives up
    // after 100 tries of up to 100 ms, about ten seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        keyboard.Tap(kF12);
        if (plain.WaitForCharacters(1, 100ms)) break;
    }
    plain.Collect(50ms);

    std::vector<double> selected, typed, alone;
    int selected_wrong = 0, typed_wrong = 0;
    for (int i = 0; i < rounds; ++i) {
        // Ruled goes first because plain has the focus; each pass ends on plain again, ready for
        // the next one and for the loop below.
        for (auto [window, map] : {std::pair{&ruled, 2}, std::pair{&plain, 1}}) {
            double us = ToSelected(watch, *window, static_cast<std::uint8_t>(map));
            if (us < 0) ++selected_wrong;
            if (us >= 0) selected.push_back(us);
        }
    }
    for (int i = 0; i < rounds; ++i) {
        for (auto [window, text] : {std::pair{&ruled, "y"}, std::pair{&plain, "x"}}) {
            bool right = false;
            double us = ToTyped(watch, keyboard, *window, text, &right);
            // Counts timeouts as well as wrong text, since right stays false in both cases.
            if (!right) ++typed_wrong;
            if (us >= 0) typed.push_back(us);
            // One pass in four is enough for the baseline: 500 rounds give 125 passes and 250
            // samples. ToTyped has just left the focus on this window.
            if (i % 4 == 0) alone.push_back(KeyAlone(keyboard, *window));
        }
    }
    // Takes the library out of this process before MeasureIdle starts zelta-cli on the same
    // display.
    UNINSTALL();
    Report("focus change -> GETSELECTED names the rule's map", selected, selected_wrong);
    Report("focus change -> key pressed then types new text", typed, typed_wrong);
    Report("  the key alone, focus still", alone, 0);
    // A difference of two medians can fall below zero, so the sign is always printed.
    std::printf("%-52s median %+6.0f us\n", "  focus change's share of the key's figure",
                Summarise(typed).median_us - Summarise(alone).median_us);
}

void MeasureIdle(const std::string& display, const std::string& ini, int seconds) {
    PhysicalKeyboard keyboard(display);
    AppWindow ruled(display, "ruled-idle", "Ruled");
    if (!ruled.Activate()) return;
    MirlaProcess mirla({"--ini", ini, "--keyboard", "x11"}, {"DISPLAY=" + display});
    mirla.WaitForStderr("translating");
    // Proves that the program translates before the idle stretch begins; the pause after it keeps
    // the work of these taps out of the count.
    for (int attempt = 0; attempt < 100; ++attempt) {
        keyboard.Tap(kF12);
        if (ruled.WaitForCharacters(1, 100ms)) break;
    }
    std::this_thread::sleep_for(500ms);
    // The counter is cumulative, so the wake-ups are the difference between two readings with
    // nothing pressed in between.
    long before = zelta::testing::ContextSwitches(mirla.pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long after = zelta::testing::ContextSwitches(mirla.pid());
    std::printf("zelta-cli run, focus still for %d s under openbox: %ld wake-ups\n", seconds,
                after - before);
    mirla.Stop();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
    int idle_seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    // Declared before the window manager and so destroyed after it.
    XServer server;
    if (server.display().empty()) {
        std::fprintf(stderr, "bench_app_rules_latency: %s\n", server.error().c_str());
        return 1;
    }
    // A writable array, because mkdtemp replaces the X's in place; rmdir uses the result at the
    // end.
    char dir_template[] = "/tmp/mirla-bench-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return 1;
    std::string dir = dir_template;
    WindowManager window_manager(server.display(), dir + "/openbox-ready");
    if (!window_manager.running()) {
        std::fprintf(stderr, "bench_app_rules_latency: %s\n", window_manager.error().c_str());
        return 1;
    }
    std::string ini = dir + "/zelta.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(ini, std::ios::binary) << kIni;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the cores this process may run on: 2 when it is pinned to two of eight. The online
    // count is the fallback.
    long cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus)
                                                               : sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("Application rules on Xvfb %s under openbox, %ld cores, %d rounds of two changes\n",
                server.display().c_str(), cores, rounds);
    MeasureLatency(server.display(), ini, rounds);
    MeasureIdle(server.display(), ini, idle_seconds);
    // Both files go first, since rmdir removes only an empty folder.
    std::remove(ini.c_str());
    std::remove((dir + "/openbox-ready").c_str());
    rmdir(dir_template);
    return 0;
}
