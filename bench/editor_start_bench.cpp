// Start of the editor on X11 under a window manager, as a user meets it: from
// starting `zelta --keyboard x11` with the example maps to its window shown
// (mapped by openbox), on a private Xvfb. Every change of the keyboard mapping
// that the start causes is read again by every client, the editor and the
// window manager included, so their number shows here. The stop (SIGTERM to
// exit) is measured too: it unbinds the characters bound at the start.
//
// With bindings:1 the example maps as they are; bindings:0 is the floor, the
// same maps with nothing to bind. Each case starts its program 7 times; the
// time column is their mean, and the counters are medians of the 7: shown_ms
// (start to window shown), stop_ms, and rss_mb and pss_mb, the program's
// memory (from /proc/PID/smaps_rollup) half a second after its window is
// shown. BM_PlainDialogStartToWindowShown measures a plain Qt 6 Widgets
// dialog (bench_plain_dialog) the same way under the same Xvfb and openbox:
// what any Qt program holds. Needs Xvfb and openbox. Run by hand:
//   build/release/bench/bench_editor_start
// ZELTA_BINARY_DIR names another build tree whose bin/zelta the cases with
// other:1 start, so that two builds are compared in one run (best with
// --benchmark_enable_random_interleaving=true); without it they are skipped.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_x11/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    if (std::getenv("BENCH_VERBOSE") == nullptr) dup2(devnull, 2);
    for (const std::string& entry : env) {
        std::size_t eq = entry.find('=');
        setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

bool WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(1ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// Whether window or one of its descendants belongs to process pid.
bool BelongsTo(Display* display, Window window, long pid) {
    static const Atom kPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, kPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        bool match = count == 1 && *reinterpret_cast<long*>(data) == pid;
        XFree(data);
        if (match) return true;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i) found = BelongsTo(display, children[i], pid);
    if (children != nullptr) XFree(children);
    return found;
}

// A private Xvfb with openbox managing its windows, and a client that watches
// top-level windows being mapped.
class Desktop {
  public:
    Desktop() {
        if (server_.display().empty()) return;
        wm_ = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + server_.display()});
        watcher_ = XOpenDisplay(server_.display().c_str());
        if (watcher_ == nullptr) return;
        Atom check = XInternAtom(watcher_, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 500 && !ready_; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(watcher_, DefaultRootWindow(watcher_), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data);
            ready_ = data != nullptr && count == 1;
            if (data != nullptr) XFree(data);
            if (!ready_) std::this_thread::sleep_for(10ms);
        }
        XSelectInput(watcher_, DefaultRootWindow(watcher_), SubstructureNotifyMask);
    }
    ~Desktop() {
        if (watcher_ != nullptr) XCloseDisplay(watcher_);
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            WaitExit(wm_, 2s);
        }
    }

    bool ready() const { return ready_; }
    const std::string& display() const { return server_.display(); }

    // Waits until a top-level window of process pid is mapped.
    bool WaitShown(pid_t pid, std::chrono::milliseconds limit) {
        auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            while (XPending(watcher_) > 0) {
                XEvent event;
                XNextEvent(watcher_, &event);
                if (event.type == MapNotify && BelongsTo(watcher_, event.xmap.window, pid))
                    return true;
            }
            pollfd fd{ConnectionNumber(watcher_), POLLIN, 0};
            poll(&fd, 1, 10);
        }
        return false;
    }
    void Drain() {
        XSync(watcher_, False);
        while (XPending(watcher_) > 0) {
            XEvent event;
            XNextEvent(watcher_, &event);
        }
    }

  private:
    zelta::e2e::XServer server_;
    pid_t wm_ = -1;
    Display* watcher_ = nullptr;
    bool ready_ = false;
};

// Rss and Pss of process pid in MB, from its smaps_rollup; 0 when unknown.
struct Memory {
    double rss_mb = 0;
    double pss_mb = 0;
};

Memory ReadMemory(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory;
    std::string name;
    double kb = 0;
    std::string unit;
    while (rollup >> name) {
        if (name == "Rss:" && rollup >> kb >> unit) memory.rss_mb = kb / 1024;
        if (name == "Pss:" && rollup >> kb >> unit) memory.pss_mb = kb / 1024;
    }
    return memory;
}

// other: the build that ZELTA_BINARY_DIR names, else this one.
std::string EditorPath(bool other) {
    const char* dir = std::getenv("ZELTA_BINARY_DIR");
    return other ? std::string(dir) + "/bin/zelta" : std::string(ZELTA_EDITOR_PATH);
}

// What one start cost.
struct Sample {
    double shown_ms = 0;
    double stop_ms = 0;
    Memory memory;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The medians of the samples as the case's counters.
void ReportMedians(benchmark::State& state, const std::vector<Sample>& samples) {
    auto median = [&](auto field) {
        std::vector<double> values;
        for (const Sample& sample : samples) values.push_back(field(sample));
        return Median(std::move(values));
    };
    state.counters["shown_ms"] = median([](const Sample& s) { return s.shown_ms; });
    state.counters["stop_ms"] = median([](const Sample& s) { return s.stop_ms; });
    state.counters["rss_mb"] = median([](const Sample& s) { return s.memory.rss_mb; });
    state.counters["pss_mb"] = median([](const Sample& s) { return s.memory.pss_mb; });
}

// Starts argv, waits for its window, lets the start finish, reads its memory
// and stops it; false, with the case skipped, when no window came or the
// program did not exit.
bool StartOnce(benchmark::State& state, Desktop& desktop, const std::vector<std::string>& argv,
               const std::vector<std::string>& env, Sample* sample) {
    desktop.Drain();
    auto start = Clock::now();
    pid_t pid = Spawn(argv, env);
    bool shown = desktop.WaitShown(pid, 30s);
    auto shown_at = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown_at - start).count());
    sample->shown_ms = std::chrono::duration<double, std::milli>(shown_at - start).count();
    // Let the start finish before it is stopped.
    std::this_thread::sleep_for(500ms);
    sample->memory = ReadMemory(pid);
    auto stop = Clock::now();
    kill(pid, SIGTERM);
    bool exited = WaitExit(pid, 10s);
    sample->stop_ms = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
    if (!shown || !exited)
        state.SkipWithError(shown ? "the program did not exit" : "no window shown");
    return shown && exited;
}

constexpr int kStarts = 7;

void BM_EditorStartToWindowShown(benchmark::State& state) {
    const bool other = state.range(1) != 0;
    if (other && std::getenv("ZELTA_BINARY_DIR") == nullptr) {
        state.SkipWithError("ZELTA_BINARY_DIR names no other build");
        return;
    }
    Desktop desktop;
    if (!desktop.ready()) {
        state.SkipWithError("no Xvfb with openbox");
        return;
    }
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("mirla-start-" + std::to_string(getpid()));
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    const std::string ini = (dir / "zelta.ini").string();
    const std::vector<std::string> env{"DISPLAY=" + desktop.display(),
                                       "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                                       "XDG_CONFIG_HOME=" + dir.string()};
    // The example maps, with the window shown normally (the editor's default
    // is minimized). The file ends in section ZELTA; a second ShowWindow
    // there would bring up the notice of ignored lines.
    std::ifstream in(fs::path(ZELTA_SOURCE_DIR) / "examples/zelta.ini", std::ios::binary);
    std::string example((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (example.rfind("[ZELTA]") == std::string::npos ||
        example.rfind("[ZELTA]") < example.rfind('[')) {
        state.SkipWithError("examples/zelta.ini no longer ends in section ZELTA");
        return;
    }
    const std::string shown_line = "ShowWindow=1\n";
    const bool has_shown_line =
        example.find(shown_line, example.rfind("[ZELTA]")) != std::string::npos;
    // Argument 0: the same maps with every character a US layout lacks
    // replaced by "x", so that nothing needs binding (the floor).
    if (state.range(0) == 0) {
        for (char& c : example) {
            if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
        }
    }
    std::vector<Sample> samples;
    for (auto _ : state) {
        std::ofstream(ini, std::ios::binary) << example << (has_shown_line ? "" : shown_line);
        Sample sample;
        if (!StartOnce(state, desktop, {EditorPath(other), "--ini", ini, "--keyboard", "x11"}, env,
                       &sample)) {
            break;
        }
        samples.push_back(sample);
    }
    ReportMedians(state, samples);
    fs::remove_all(dir);
}
BENCHMARK(BM_EditorStartToWindowShown)
    ->ArgNames({"bindings", "other"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kStarts);

void BM_PlainDialogStartToWindowShown(benchmark::State& state) {
    Desktop desktop;
    if (!desktop.ready()) {
        state.SkipWithError("no Xvfb with openbox");
        return;
    }
    std::vector<Sample> samples;
    for (auto _ : state) {
        Sample sample;
        if (!StartOnce(state, desktop, {ZELTA_PLAIN_DIALOG_PATH}, {"DISPLAY=" + desktop.display()},
                       &sample)) {
            break;
        }
        samples.push_back(sample);
    }
    ReportMedians(state, samples);
}
BENCHMARK(BM_PlainDialogStartToWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kStarts);

}  // namespace

BENCHMARK_MAIN();
