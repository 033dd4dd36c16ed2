// The end-to-end check of the evdev backend on a kernel with uinput, run by
// scripts/vm-evdev-test.sh inside a small VM (as root, nothing else running).
//
// It plays the user and the application: it creates "physical" keyboards
// with uinput, starts `zelta-cli run --keyboard evdev` on a map of its own,
// presses keys on them and reads what comes out of Mirla's virtual keyboard,
// decoded with the US layout as an application would. The checks run in
// named scenarios, in order (kScenarios). Prints one line per check ("PASS
// name" or "FAIL name: why"), the latency figures, a line per scenario
// ("SCENARIO name: PASS|FAIL, N of M checks failed", or "not run" after one
// that could not go on), and exits with the number of failed checks.
//
// Usage: evdev_vm_probe ZELTA_CLI WORK_DIR

#include <fcntl.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/utf8.h"
#include "tests/evdev/xkb_recorder.h"

namespace {

using zelta::hook::evdev::LayoutNames;
using zelta::hook::evdev::testing::KeyOut;
using zelta::hook::evdev::testing::XkbRecorder;
using Clock = std::chrono::steady_clock;

int failures = 0;
int checks = 0;

void Check(bool ok, const std::string& name, const std::string& why = "") {
    ++checks;
    if (ok) {
        std::printf("PASS %s\n", name.c_str());
    } else {
        std::printf("FAIL %s: %s\n", name.c_str(), why.c_str());
        ++failures;
    }
    std::fflush(stdout);
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        char bytes[zelta::kMaxUtf8Length];
        out.append(bytes, zelta::EncodeUtf8(c, bytes));
    }
    return out;
}

// A keyboard the kernel takes for real hardware.
class FakeHardware {
  public:
    FakeHardware(const char* name, bool full_keyboard) {
        fd_ = open("/dev/uinput", O_RDWR | O_CLOEXEC);
        ioctl(fd_, UI_SET_EVBIT, EV_KEY);
        ioctl(fd_, UI_SET_EVBIT, EV_SYN);
        if (full_keyboard) {
            ioctl(fd_, UI_SET_EVBIT, EV_LED);
            ioctl(fd_, UI_SET_LEDBIT, LED_CAPSL);
            for (int code = 1; code < 249; ++code) ioctl(fd_, UI_SET_KEYBIT, code);
        } else {
            ioctl(fd_, UI_SET_KEYBIT, KEY_B);  // no typing keyboard: left alone
        }
        uinput_setup setup = {};
        setup.id.bustype = BUS_USB;
        setup.id.vendor = 0x1234;
        setup.id.product = 0x5678;
        std::strncpy(setup.name, name, UINPUT_MAX_NAME_SIZE - 1);
        ioctl(fd_, UI_DEV_SETUP, &setup);
        ok_ = ioctl(fd_, UI_DEV_CREATE) == 0;
    }
    ~FakeHardware() { Destroy(); }
    void Destroy() {
        if (fd_ < 0) return;
        ioctl(fd_, UI_DEV_DESTROY);
        close(fd_);
        fd_ = -1;
    }
    bool ok() const { return ok_; }
    void Key(std::uint16_t code, std::int32_t value) {
        input_event out[2] = {};
        out[0].type = EV_KEY;
        out[0].code = code;
        out[0].value = value;
        out[1].type = EV_SYN;
        out[1].code = SYN_REPORT;
        [[maybe_unused]] ssize_t n = write(fd_, out, sizeof out);
    }
    void Tap(std::uint16_t code) {
        Key(code, 1);
        Key(code, 0);
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
};

std::string FindNode(const std::string& name, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 20) {
        if (DIR* dir = opendir("/dev/input")) {
            while (dirent* entry = readdir(dir)) {
                if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
                std::string path = std::string("/dev/input/") + entry->d_name;
                int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) continue;
                char got[256] = {};
                ioctl(fd, EVIOCGNAME(sizeof got - 1), got);
                close(fd);
                if (name == got) {
                    closedir(dir);
                    return path;
                }
            }
            closedir(dir);
        }
        Sleep(20);
    }
    return "";
}

// Reads the key events of one device node without grabbing it.
class Reader {
  public:
    explicit Reader(const std::string& path) {
        fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Reader() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // The key events until none has come for quiet_ms.
    std::vector<KeyOut> Collect(int quiet_ms = 300) {
        std::vector<KeyOut> keys;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, quiet_ms) <= 0) return keys;
            if (!ReadInto(keys)) return keys;
        }
    }
    // Waits for the key event (code, value); the time it arrived.
    bool WaitFor(const KeyOut& wanted, int timeout_ms, std::vector<KeyOut>* seen = nullptr) {
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::vector<KeyOut> keys;
        while (Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            int left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
            std::size_t from = keys.size();
            if (!ReadInto(keys)) return false;
            for (std::size_t i = from; i < keys.size(); ++i) {
                if (keys[i] == wanted) {
                    if (seen) *seen = keys;
                    return true;
                }
            }
        }
        if (seen) *seen = keys;
        return false;
    }
    // Reads into keys until done(keys) holds; false after timeout_ms.
    bool ReadUntil(const std::function<bool(const std::vector<KeyOut>&)>& done, int timeout_ms,
                   std::vector<KeyOut>& keys) {
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done(keys)) {
            if (Clock::now() >= end) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && !ReadInto(keys)) return false;
        }
        return true;
    }
    bool AnyHeld() {
        unsigned char bits[KEY_MAX / 8 + 1] = {};
        ioctl(fd_, EVIOCGKEY(sizeof bits), bits);
        for (unsigned char b : bits) {
            if (b != 0) return true;
        }
        return false;
    }

  private:
    bool ReadInto(std::vector<KeyOut>& keys) {
        input_event buffer[64];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return errno == EAGAIN;
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i) {
            if (buffer[i].type == EV_KEY) keys.push_back({buffer[i].code, buffer[i].value});
            if (buffer[i].type == EV_SYN && buffer[i].code == SYN_DROPPED) ++dropped;
        }
        return true;
    }

  public:
    // How often the kernel dropped events because this reader was too slow.
    int dropped = 0;

  private:
    int fd_ = -1;
};

std::u32string Decode(const std::vector<KeyOut>& keys, int* shortcuts = nullptr) {
    XkbRecorder app(LayoutNames{"", "", "us", "", ""});
    app.FeedAll(keys);
    if (shortcuts) *shortcuts = app.shortcuts;
    return app.text;
}

const char kLongText[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopq";

void WriteIni(const std::string& path) {
    std::ofstream ini(path, std::ios::binary);
    ini << "[MAPS]\nTest=\nSecond=\n"
        << "[Selectors]\n2_CA=Test\n3_CA=<off>\n5_CA=Second\n"
        << "[ZELTA]\nSelected=1\n"
        << "[Test]\n"
        << "30_N=x\n"                // A types x ...
        << "45_N=y\n"                // ... and X types y, which A's x must not trigger
        << "30_S=Hello,\\sWorld!\n"  // Shift+A (and A with Caps Lock on)
        << "18_CA=\xE9\x80\n"        // Ctrl+Alt+E: e acute and euro, not on a US layout
        << "19_N=" << kLongText << "\n"
        << "31_N=\n"     // S: swallowed, types nothing
        << "33_N=abc\n"  // F: types the letter of B, which may be held
        << "[Second]\n"
        << "48_N=q\n";  // B, swallowed here
}

// Starts `zelta-cli run`; its standard output, and its standard error when
// err_pipe is given, go to pipes the probe reads.
pid_t StartMirla(const std::string& cli, const std::string& ini, int* out_pipe,
                 int* err_pipe = nullptr) {
    int fds[2], err[2] = {-1, -1};
    if (pipe(fds) != 0) return -1;
    if (err_pipe != nullptr && pipe(err) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        sched_param normal{};
        sched_setscheduler(0, SCHED_OTHER, &normal);  // Mirla runs as a user's program
        dup2(fds[1], 1);
        close(fds[0]);
        if (err_pipe != nullptr) {
            dup2(err[1], 2);
            close(err[0]);
        }
        execl(cli.c_str(), cli.c_str(), "run", "--keyboard", "evdev", "--ini", ini.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    *out_pipe = fds[0];
    if (err_pipe != nullptr) {
        close(err[1]);
        fcntl(err[0], F_SETFL, O_NONBLOCK);
        *err_pipe = err[0];
    }
    return pid;
}

std::string ReadPipe(int fd, int wait_ms) {
    Sleep(wait_ms);
    char buffer[512];
    std::string text;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
}

bool WaitExit(pid_t pid, int timeout_ms, int* status) {
    for (int waited = 0; waited <= timeout_ms; waited += 20) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        Sleep(20);
    }
    return false;
}

// Taps B on the keyboard until it comes out of the virtual keyboard.
// Presses a selector hotkey of the probe's maps: Ctrl+Alt and the key.
void PressSelector(FakeHardware& keyboard, std::uint16_t key) {
    keyboard.Key(KEY_LEFTCTRL, 1);
    keyboard.Key(KEY_LEFTALT, 1);
    keyboard.Tap(key);
    keyboard.Key(KEY_LEFTALT, 0);
    keyboard.Key(KEY_LEFTCTRL, 0);
}

bool WaitGrabbed(FakeHardware& keyboard, Reader& out, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 100) {
        keyboard.Tap(KEY_B);
        if (out.WaitFor({KEY_B, 0}, 100)) {
            out.Collect(100);
            return true;
        }
    }
    return false;
}

// Plays another remapper: grabs every input device there is now. Returns the
// descriptors, which hold the grabs until Release().
std::vector<int> GrabEveryDevice() {
    std::vector<int> grabs;
    if (DIR* dir = opendir("/dev/input")) {
        while (dirent* entry = readdir(dir)) {
            if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
            std::string path = std::string("/dev/input/") + entry->d_name;
            int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            if (ioctl(fd, EVIOCGRAB, 1) == 0)
                grabs.push_back(fd);
            else
                close(fd);
        }
        closedir(dir);
    }
    return grabs;
}

void Release(std::vector<int>& grabs) {
    for (int fd : grabs) {
        ioctl(fd, EVIOCGRAB, 0);
        close(fd);
    }
    grabs.clear();
}

// Whether some other program (Mirla) holds the grab of the device: the probe
// tries to grab it, and lets go at once when that works.
bool GrabbedByAnother(int fd) {
    if (ioctl(fd, EVIOCGRAB, 1) == 0) {
        ioctl(fd, EVIOCGRAB, 0);
        return false;
    }
    return errno == EBUSY;
}

// Runs trigger(), then holds Mirla's main thread at the moment it is about to
// destroy its virtual keyboard (or to exit, if it never does), while its
// devices are still open, and returns what look() finds then; Mirla goes on
// afterwards. This sees Mirla's own releases at exit, before the kernel
// cleans up after the device or the process. *why says what went wrong.
bool AtExit(pid_t pid, const std::function<void()>& trigger,
            const std::function<bool(std::string*)>& look, std::string* why) {
    if (ptrace(PTRACE_SEIZE, pid, 0, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT) != 0) {
        *why = std::string("ptrace: ") + std::strerror(errno);
        return false;
    }
    int status = 0;
    auto wait_stop = [&](int timeout_ms) {
        for (int waited = 0; waited <= timeout_ms; ++waited) {
            pid_t r = waitpid(pid, &status, __WALL | WNOHANG);
            if (r == pid) return WIFSTOPPED(status);
            if (r < 0) return false;
            Sleep(1);
        }
        return false;
    };
    ptrace(PTRACE_INTERRUPT, pid, 0, 0);
    if (!wait_stop(5000)) {
        *why = "Mirla could not be stopped";
        return false;
    }
    ptrace(PTRACE_SYSCALL, pid, 0, 0);
    trigger();
    bool result = false;
    for (;;) {
        if (!wait_stop(10000)) {
            *why = WIFEXITED(status) || WIFSIGNALED(status)
                       ? "Mirla ended without being seen to exit"
                       : "Mirla did not exit within 10 s";
            if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
                ptrace(PTRACE_INTERRUPT, pid, 0, 0);
                if (wait_stop(1000)) ptrace(PTRACE_DETACH, pid, 0, 0);
            }
            return false;
        }
        int sig = WSTOPSIG(status);
        int event = status >> 16;
        int deliver = 0;
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_ioctl &&
                info.entry.args[1] == UI_DEV_DESTROY) {
                result = look(why);
                break;
            }
        } else if (sig == SIGTRAP && event == PTRACE_EVENT_EXIT) {
            result = look(why);
            if (result) {
                *why = "Mirla exited without destroying its virtual keyboard";
                result = false;
            }
            break;
        } else if (event == 0) {
            deliver = sig;  // a signal on its way to Mirla
        }
        ptrace(PTRACE_SYSCALL, pid, 0, deliver);
    }
    ptrace(PTRACE_DETACH, pid, 0, 0);
    return result;
}

// Stops Mirla (SIGSTOP) and waits until every thread of it is stopped.
void Stop(pid_t pid) {
    kill(pid, SIGSTOP);
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
}

// At Mirla's exit: the keyboard at path is no longer grabbed and nothing is
// held on the virtual keyboard.
bool LeftClean(const std::string& path, Reader& out, std::string* why) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    bool grabbed = fd >= 0 && GrabbedByAnother(fd);
    if (fd >= 0) close(fd);
    bool held = out.AnyHeld();
    if (grabbed) *why = "the keyboard is still grabbed; ";
    if (held) *why += "a key is still down on the virtual keyboard";
    return !grabbed && !held;
}

struct Percentiles {
    double median_us = 0, p99_us = 0;
};

// once() returns a sample in microseconds, or a negative number when what it
// waited for never came; the run stops there and *complete is cleared.
Percentiles Measure(int runs, const std::function<double()>& once, bool* complete) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        double sample = once();
        if (sample < 0) {
            *complete = false;
            break;
        }
        samples.push_back(sample);
    }
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// What the scenarios share, in the order they run: keyboard one and the
// probe's own view of it, keyboard three, and the Mirla started at startup
// with its virtual keyboard.
struct Probe {
    std::string cli;
    std::string ini;
    std::unique_ptr<FakeHardware> one;
    std::string one_path;
    std::unique_ptr<Reader> one_raw;
    std::unique_ptr<FakeHardware> three;
    int three_grab = -1;
    bool three_held = false;
    pid_t mirla = -1;
    int mirla_out = -1;
    std::unique_ptr<Reader> out;
};

// Each scenario returns false when the ones after it cannot run.
bool CreateKeyboard(Probe& p) {
    p.one = std::make_unique<FakeHardware>("E2E keyboard one", true);
    p.one_path = FindNode("E2E keyboard one", 3000);
    Check(p.one->ok() && !p.one_path.empty(), "a uinput keyboard can be created");
    if (p.one_path.empty()) return false;
    p.one_raw = std::make_unique<Reader>(p.one_path);
    return true;
}

// Another remapper holds every keyboard: Mirla says so and stops.
bool EveryKeyboardGrabbed(Probe& p) {
    std::vector<int> grabs = GrabEveryDevice();
    int busy_out = -1, busy_err = -1;
    pid_t busy = StartMirla(p.cli, p.ini, &busy_out, &busy_err);
    int status = 0;
    bool ended = WaitExit(busy, 10000, &status);
    if (!ended) {
        kill(busy, SIGTERM);
        if (!WaitExit(busy, 5000, &status)) kill(busy, SIGKILL);
    }
    std::string said = ReadPipe(busy_err, 0);
    close(busy_out);
    close(busy_err);
    Release(grabs);
    Check(ended && WIFEXITED(status) && WEXITSTATUS(status) == 1 &&
              said.find("every keyboard is grabbed by another program") != std::string::npos &&
              said.find("translating") == std::string::npos &&
              said.find("no keyboard") == std::string::npos,
          "with every keyboard grabbed by another program Mirla says so and stops",
          std::string(ended ? "ended" : "still running") + ", said \"" + said + "\"");
    return true;
}

bool Startup(Probe& p) {
    // Keyboard three is held by another program when Mirla starts.
    p.three = std::make_unique<FakeHardware>("E2E keyboard three", true);
    std::string three_path = FindNode("E2E keyboard three", 3000);
    p.three_grab = open(three_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    p.three_held = p.three_grab >= 0 && ioctl(p.three_grab, EVIOCGRAB, 1) == 0;

    // The Enter that started the program is still held when Mirla starts.
    FakeHardware& one = *p.one;
    one.Key(KEY_ENTER, 1);
    p.one_raw->Collect(100);
    p.mirla = StartMirla(p.cli, p.ini, &p.mirla_out);
    std::string virtual_path = FindNode("Mirla virtual keyboard", 10000);
    Check(!virtual_path.empty(), "Mirla creates its virtual keyboard");
    if (virtual_path.empty()) {
        kill(p.mirla, SIGTERM);
        return false;
    }
    p.out = std::make_unique<Reader>(virtual_path);
    Reader& out = *p.out;
    Sleep(300);
    one.Key(KEY_ENTER, 0);
    bool release_to_system = p.one_raw->WaitFor({KEY_ENTER, 0}, 1000);
    std::vector<KeyOut> leaked = out.Collect(300);
    Check(release_to_system && leaked.empty(),
          "a key held at start is released to the system, not through Mirla");

    Check(WaitGrabbed(one, out, 5000), "the keyboard is grabbed once no key is held");
    p.one_raw->Collect(100);
    one.Tap(KEY_B);
    out.Collect(300);
    Check(p.one_raw->Collect(200).empty(), "a grabbed keyboard reaches nobody else");
    return true;
}

// The other program lets go of keyboard three: Mirla takes it, without
// waiting for a key to be pressed on it.
bool HeldKeyboardTaken(Probe& p) {
    ioctl(p.three_grab, EVIOCGRAB, 0);
    bool taken = false;
    for (int waited = 0; waited < 5000 && !taken; waited += 100) {
        Sleep(100);
        taken = GrabbedByAnother(p.three_grab);
    }
    p.three->Tap(KEY_A);
    std::u32string text = Decode(p.out->Collect());
    Check(p.three_held && taken && text == U"x",
          "a keyboard another program held is taken as soon as it lets go",
          std::string(taken ? "taken" : "not taken") + ", A gave \"" + Utf8(text) + "\"");
    close(p.three_grab);
    return true;
}

bool Texts(Probe& p) {
    struct Case {
        const char* name;
        std::vector<KeyOut> press;
        std::u32string text;
    };
    const Case cases[] = {
        {"an unmapped key passes on", {{KEY_B, 1}, {KEY_B, 0}}, U"b"},
        {"a mapped key types its text, which is not translated again",
         {{KEY_A, 1}, {KEY_A, 0}},
         U"x"},
        {"Shift+A types its text exactly, with Shift held",
         {{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_LEFTSHIFT, 0}},
         U"Hello, World!"},
        {"Caps Lock on selects the Shift entry and does not change the text",
         {{KEY_CAPSLOCK, 1},
          {KEY_CAPSLOCK, 0},
          {KEY_A, 1},
          {KEY_A, 0},
          {KEY_CAPSLOCK, 1},
          {KEY_CAPSLOCK, 0}},
         U"Hello, World!"},
        {"Ctrl+Alt+E types characters the layout lacks, not shortcuts",
         {{KEY_LEFTCTRL, 1},
          {KEY_LEFTALT, 1},
          {KEY_E, 1},
          {KEY_E, 0},
          {KEY_LEFTALT, 0},
          {KEY_LEFTCTRL, 0}},
         U"\u00E9\u20AC"},
        {"auto-repeat types the text again for each repeat",
         {{KEY_A, 1}, {KEY_A, 2}, {KEY_A, 2}, {KEY_A, 0}},
         U"xxx"},
        {"a text of 79 characters arrives whole",
         {{KEY_R, 1}, {KEY_R, 0}},
         std::u32string(kLongText, kLongText + 79)},
        {"an empty text swallows the key", {{KEY_S, 1}, {KEY_S, 0}}, U""},
        {"a text typing the letter of a held key arrives whole, and the key is not stuck",
         {{KEY_B, 1}, {KEY_F, 1}, {KEY_F, 0}, {KEY_B, 0}},
         U"babc"},
        {"Shift held across a text applies to the next key",
         {{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_B, 1}, {KEY_B, 0}, {KEY_LEFTSHIFT, 0}},
         U"Hello, World!B"},
        {"Right Ctrl with an unmapped key passes on",
         {{KEY_RIGHTCTRL, 1}, {KEY_C, 1}, {KEY_C, 0}, {KEY_RIGHTCTRL, 0}},
         U""},
    };
    Reader& out = *p.out;
    for (const Case& c : cases) {
        for (const KeyOut& k : c.press) p.one->Key(k.code, k.value);
        std::vector<KeyOut> keys = out.Collect();
        int shortcuts = 0;
        std::u32string text = Decode(keys, &shortcuts);
        bool is_shortcut_case = std::strncmp(c.name, "Right Ctrl", 10) == 0;
        Check(text == c.text && shortcuts == (is_shortcut_case ? 1 : 0) && !out.AnyHeld(), c.name,
              "got \"" + Utf8(text) + "\", " + std::to_string(shortcuts) + " shortcuts, " +
                  std::to_string(keys.size()) + " events");
    }
    return true;
}

// Selector hotkeys: Ctrl+Alt+2 (scan 3) switches translation off,
// Ctrl+Alt+1 (scan 2) on.
bool Selectors(Probe& p) {
    FakeHardware& one = *p.one;
    Reader& out = *p.out;
    ReadPipe(p.mirla_out, 0);
    PressSelector(one, KEY_2);
    int shortcuts = 0;
    std::u32string switched = Decode(out.Collect(), &shortcuts);
    one.Tap(KEY_A);
    std::u32string off = Decode(out.Collect());
    std::string printed = ReadPipe(p.mirla_out, 200);
    Check(switched.empty() && shortcuts == 0 && off == U"a" && printed == "<off>\n",
          "a selector hotkey switches the map and is swallowed",
          "printed \"" + printed + "\", then A gave \"" + Utf8(off) + "\"");
    PressSelector(one, KEY_1);
    out.Collect();
    one.Tap(KEY_A);
    std::u32string on = Decode(out.Collect());
    printed = ReadPipe(p.mirla_out, 200);
    Check(on == U"x" && printed == "Test\n", "a selector hotkey switches back",
          "printed \"" + printed + "\", then A gave \"" + Utf8(on) + "\"");
    return true;
}

// A key passed on and let go in a map that swallows it: its release still
// goes out, while Mirla runs.
bool ReleaseAcrossASwitch(Probe& p) {
    FakeHardware& one = *p.one;
    Reader& out = *p.out;
    one.Key(KEY_B, 1);
    PressSelector(one, KEY_4);
    out.Collect();
    bool b_down = out.AnyHeld();
    one.Key(KEY_B, 0);
    std::vector<KeyOut> keys = out.Collect();
    bool released = std::find(keys.begin(), keys.end(), KeyOut{KEY_B, 0}) != keys.end();
    one.Tap(KEY_B);
    std::u32string swallowed = Decode(out.Collect());
    std::string printed = ReadPipe(p.mirla_out, 100);
    Check(b_down && released && !out.AnyHeld() && swallowed == U"q" && printed == "Second\n",
          "a key let go in a map that swallows it is released",
          std::string(b_down ? "" : "B was not down; ") + (released ? "" : "no release; ") +
              "B then gave \"" + Utf8(swallowed) + "\", printed \"" + printed + "\"");
    PressSelector(one, KEY_1);
    out.Collect();
    ReadPipe(p.mirla_out, 100);

    // A held key across a switch is not left down.
    one.Key(KEY_LEFTCTRL, 1);
    one.Key(KEY_LEFTALT, 1);
    one.Key(KEY_J, 1);
    one.Tap(KEY_2);
    one.Key(KEY_J, 0);
    one.Key(KEY_LEFTALT, 0);
    one.Key(KEY_LEFTCTRL, 0);
    out.Collect();
    Check(!out.AnyHeld(), "keys held across a switch are not stuck");
    PressSelector(one, KEY_1);
    out.Collect();
    ReadPipe(p.mirla_out, 100);
    return true;
}

bool HotPlug(Probe& p) {
    FakeHardware& one = *p.one;
    Reader& out = *p.out;
    FakeHardware two("E2E keyboard two", true);
    Check(WaitGrabbed(two, out, 5000), "a keyboard plugged in later is grabbed");
    two.Tap(KEY_A);
    std::u32string text = Decode(out.Collect());
    Check(text == U"x", "and its keys are translated", "got \"" + Utf8(text) + "\"");

    // Shift on keyboard two, then A on keyboard one, both waiting when Mirla
    // next runs: Shift applies.
    Stop(p.mirla);
    two.Key(KEY_LEFTSHIFT, 1);
    Sleep(2);  // distinct time stamps
    one.Key(KEY_A, 1);
    one.Key(KEY_A, 0);
    Sleep(2);
    two.Key(KEY_LEFTSHIFT, 0);
    kill(p.mirla, SIGCONT);
    text = Decode(out.Collect());
    Check(text == U"Hello, World!" && !out.AnyHeld(),
          "keys of two keyboards are taken in the order they were pressed",
          "got \"" + Utf8(text) + "\"");

    // Mirla is stopped while the keyboard goes, so that the releases the
    // kernel makes up for a removed device never reach it: a release that
    // comes out is Mirla's own.
    two.Key(KEY_LEFTSHIFT, 1);
    out.Collect();
    bool shift_down = out.AnyHeld();
    Stop(p.mirla);
    two.Destroy();
    kill(p.mirla, SIGCONT);
    bool released = out.WaitFor({KEY_LEFTSHIFT, 0}, 2000);
    out.Collect();
    Check(shift_down && released && !out.AnyHeld(), "unplugging a keyboard releases its keys");
    return true;
}

// Latency figures. The reference: uinput to a reader, without Mirla.
bool Latency(Probe& p) {
    FakeHardware& one = *p.one;
    Reader& out = *p.out;
    bool complete = true;
    FakeHardware plain("E2E plain device", false);
    std::string plain_path = FindNode("E2E plain device", 3000);
    Reader plain_out(plain_path);
    Sleep(200);
    auto direct = Measure(
        300,
        [&] {
            auto t0 = Clock::now();
            plain.Key(KEY_B, 1);
            bool ok = plain_out.WaitFor({KEY_B, 1}, 1000);
            auto t1 = Clock::now();
            plain.Key(KEY_B, 0);
            ok = plain_out.WaitFor({KEY_B, 0}, 1000) && ok;
            return ok ? Micros(t0, t1) : -1;
        },
        &complete);
    auto passed = Measure(
        1000,
        [&] {
            auto t0 = Clock::now();
            one.Key(KEY_B, 1);
            bool ok = out.WaitFor({KEY_B, 1}, 1000);
            auto t1 = Clock::now();
            one.Key(KEY_B, 0);
            ok = out.WaitFor({KEY_B, 0}, 1000) && ok;
            return ok ? Micros(t0, t1) : -1;
        },
        &complete);
    auto mapped = Measure(
        1000,
        [&] {
            auto t0 = Clock::now();
            one.Key(KEY_A, 1);
            bool ok = out.WaitFor({KEY_X, 0}, 1000);
            auto t1 = Clock::now();
            one.Key(KEY_A, 0);
            return ok ? Micros(t0, t1) : -1;
        },
        &complete);
    int lost = 0;
    auto long_text = Measure(
        300,
        [&] {
            auto t0 = Clock::now();
            std::vector<KeyOut> keys;
            one.Key(KEY_R, 1);
            bool ok = out.ReadUntil(
                [](const std::vector<KeyOut>& got) {
                    // One release of a key that is not Shift per character.
                    return std::count_if(got.begin(), got.end(), [](const KeyOut& k) {
                               return k.value == 0 && k.code != KEY_LEFTSHIFT;
                           }) >= 79;
                },
                1000, keys);
            auto t1 = Clock::now();
            one.Key(KEY_R, 0);
            if (Decode(keys) != std::u32string(kLongText, kLongText + 79)) ++lost;
            return ok ? Micros(t0, t1) : -1;
        },
        &complete);
    out.Collect(100);
    std::printf("FIGURE uinput to reader without Mirla: median %.0f us, p99 %.0f us\n",
                direct.median_us, direct.p99_us);
    std::printf("FIGURE key passed on through Mirla: median %.0f us, p99 %.0f us\n",
                passed.median_us, passed.p99_us);
    std::printf("FIGURE mapped key to its 1-character text: median %.0f us, p99 %.0f us\n",
                mapped.median_us, mapped.p99_us);
    std::printf("FIGURE mapped key to the last of 79 characters: median %.0f us, p99 %.0f us\n",
                long_text.median_us, long_text.p99_us);
    std::printf("FIGURE the probe's queue overflowed %d times while reading Mirla\n", out.dropped);
    Check(complete, "every measured key came out");
    Check(lost == 0, "300 texts of 79 characters arrive whole and in order",
          std::to_string(lost) + " texts differed");
    Check(!out.AnyHeld(), "nothing is held on the virtual keyboard after the runs");
    return true;
}

// The panic sequence ends Mirla, which lets go of the keyboards and releases
// its keys itself, before its virtual keyboard goes.
bool PanicSequence(Probe& p) {
    FakeHardware& one = *p.one;
    Reader& out = *p.out;
    one.Key(KEY_LEFTSHIFT, 1);
    out.Collect();
    bool shift_held = out.AnyHeld();
    std::string why;
    bool clean = AtExit(
        p.mirla,
        [&] {
            one.Key(KEY_BACKSPACE, 1);
            one.Key(KEY_ESC, 1);
            one.Key(KEY_ENTER, 1);
        },
        [&](std::string* why) { return LeftClean(p.one_path, out, why); }, &why);
    int status = 0;
    bool ended = WaitExit(p.mirla, 5000, &status);
    one.Key(KEY_ENTER, 0);
    one.Key(KEY_ESC, 0);
    one.Key(KEY_BACKSPACE, 0);
    one.Key(KEY_LEFTSHIFT, 0);
    p.one_raw->Collect(200);
    one.Tap(KEY_B);
    Check(ended && p.one_raw->WaitFor({KEY_B, 0}, 1000),
          "Backspace+Escape+Enter ends Mirla and releases the keyboard");
    Check(shift_held && clean, "before the panic sequence ends it, Mirla releases everything",
          shift_held ? why : "Shift was not down");
    if (!ended) kill(p.mirla, SIGKILL);
    Check(FindNode("Mirla virtual keyboard", 500).empty(), "the virtual keyboard is gone");
    return true;
}

// A crash: the grab dies with the process.
bool Crash(Probe& p) {
    FakeHardware& one = *p.one;
    int status = 0;
    pid_t mirla = StartMirla(p.cli, p.ini, &p.mirla_out);
    std::string again = FindNode("Mirla virtual keyboard", 10000);
    Reader out2(again);
    bool grabbed = WaitGrabbed(one, out2, 5000);
    one.Key(KEY_LEFTSHIFT, 1);
    Sleep(100);
    kill(mirla, SIGKILL);
    WaitExit(mirla, 5000, &status);
    one.Key(KEY_LEFTSHIFT, 0);
    p.one_raw->Collect(200);
    one.Tap(KEY_B);
    Check(grabbed && p.one_raw->WaitFor({KEY_B, 0}, 1000),
          "a killed Mirla leaves the keyboard free");
    return true;
}

// Ended by SIGTERM, as a session ends it: the same releases, before the
// virtual keyboard goes.
bool Terminated(Probe& p) {
    FakeHardware& one = *p.one;
    int status = 0;
    pid_t mirla = StartMirla(p.cli, p.ini, &p.mirla_out);
    std::string third = FindNode("Mirla virtual keyboard", 10000);
    Reader out3(third);
    bool grabbed = WaitGrabbed(one, out3, 5000);
    one.Key(KEY_LEFTSHIFT, 1);
    out3.Collect();
    bool shift_held = out3.AnyHeld();
    std::string why;
    bool clean = AtExit(
        mirla, [&] { kill(mirla, SIGTERM); },
        [&](std::string* why) { return LeftClean(p.one_path, out3, why); }, &why);
    bool ended = WaitExit(mirla, 5000, &status);
    one.Key(KEY_LEFTSHIFT, 0);
    if (!ended) kill(mirla, SIGKILL);
    Check(grabbed && shift_held && clean && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "ended by SIGTERM, Mirla releases everything before it exits",
          !grabbed      ? "not grabbed"
          : !shift_held ? "Shift was not down"
                        : why);
    return true;
}

// Layout keys between characters the US layout lacks: astral, CJK, a
// combining mark, written in a UTF-8 file both as bytes and as escapes.
const char32_t kMixedText[] =
    U"a\U0001F600b\u65E5\u672C\u8A9E e\u0301 \u20AC\U0001D11E\U0010FFFDZ!";

// setting: the file's UnicodeInput, empty for none.
void WriteUtf8Ini(const std::string& path, const std::string& setting) {
    std::ofstream ini(path, std::ios::binary);
    ini << "[MAPS]\nUnicode=\n"
        << "[ZELTA]\nSelected=1\nEncoding=UTF-8\n"
        << (setting.empty() ? "" : "UnicodeInput=" + setting + "\n") << "[Unicode]\n"
        << "20_N=a\xF0\x9F\x98\x80"
        << "b\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\\se\xCC\x81\\s\\128\\u{1D11E}\\u{10FFFD}Z!\n";
}

// A UTF-8 file's text of layout keys and missing characters through each
// Unicode entry, chosen by MIRLA_UNICODE_INPUT or by the file's UnicodeInput
// (the variable wins): a Mirla of its own per case, its keys decoded as the
// console and GTK read them.
bool Utf8Texts(Probe& p) {
    struct Case {
        const char* variable;  // nullptr: unset
        const char* setting;
        const char32_t* expected;
    };
    const Case cases[] = {
        {"alt-keypad", "", kMixedText},
        {"ctrl-shift-u", "", kMixedText},
        // "skip" leaves out what the layout lacks: the file's choice is
        // followed, and the variable wins over it.
        {nullptr, "skip", U"ab e Z!"},
        {"alt-keypad", "skip", kMixedText},
    };
    std::string ini = p.ini + ".utf8";
    for (const Case& c : cases) {
        WriteUtf8Ini(ini, c.setting);
        if (c.variable != nullptr) setenv("MIRLA_UNICODE_INPUT", c.variable, 1);
        int mirla_out = -1;
        pid_t mirla = StartMirla(p.cli, ini, &mirla_out);
        unsetenv("MIRLA_UNICODE_INPUT");
        Reader out(FindNode("Mirla virtual keyboard", 10000));
        bool grabbed = WaitGrabbed(*p.one, out, 5000);
        p.one->Tap(KEY_T);
        std::vector<KeyOut> keys = out.Collect();
        int shortcuts = 0;
        std::u32string text = Decode(keys, &shortcuts);
        const std::string chosen = std::string("MIRLA_UNICODE_INPUT=") +
                                   (c.variable ? c.variable : "(unset)") +
                                   ", UnicodeInput=" + (*c.setting ? c.setting : "(none)");
        Check(grabbed && text == c.expected && shortcuts == 0 && !out.AnyHeld(),
              "a UTF-8 text of layout keys and missing characters arrives as chosen by " + chosen,
              std::string(grabbed ? "" : "not grabbed; ") + "got \"" + Utf8(text) + "\", " +
                  std::to_string(shortcuts) + " refused, " + std::to_string(keys.size()) +
                  " events");
        kill(mirla, SIGTERM);
        int status = 0;
        if (!WaitExit(mirla, 5000, &status)) kill(mirla, SIGKILL);
        close(mirla_out);
    }
    return true;
}

struct Scenario {
    const char* name;
    bool (*run)(Probe&);
};

// In order: each runs on what the ones before it left (keyboard one, the
// Mirla of startup, the map it has selected).
const Scenario kScenarios[] = {
    {"create keyboard", CreateKeyboard},
    {"every keyboard grabbed", EveryKeyboardGrabbed},
    {"startup", Startup},
    {"held keyboard taken", HeldKeyboardTaken},
    {"texts", Texts},
    {"selectors", Selectors},
    {"release across a switch", ReleaseAcrossASwitch},
    {"hot-plug", HotPlug},
    {"latency", Latency},
    {"panic sequence", PanicSequence},
    {"crash", Crash},
    {"terminated", Terminated},
    {"utf-8 texts", Utf8Texts},
};

// Runs the scenarios in order and prints a line for each: how many of its
// checks failed, or that it did not run because an earlier one could not
// go on.
void RunScenarios(Probe& p) {
    bool go_on = true;
    for (const Scenario& scenario : kScenarios) {
        if (!go_on) {
            std::printf("SCENARIO %s: not run\n", scenario.name);
            continue;
        }
        std::printf("== %s\n", scenario.name);
        std::fflush(stdout);
        int checks_before = checks, failures_before = failures;
        go_on = scenario.run(p);
        int failed = failures - failures_before;
        std::printf("SCENARIO %s: %s, %d of %d checks failed\n", scenario.name,
                    failed == 0 && go_on ? "PASS" : "FAIL", failed, checks - checks_before);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ZELTA_CLI WORK_DIR\n", argv[0]);
        return 2;
    }
    Probe probe;
    probe.cli = argv[1];
    probe.ini = std::string(argv[2]) + "/e2e.ini";
    // The probe reads as a compositor's input thread does: at real-time
    // priority, so that it runs as soon as events are there.
    sched_param realtime{};
    realtime.sched_priority = 10;
    if (sched_setscheduler(0, SCHED_FIFO, &realtime) != 0) std::perror("sched_setscheduler");
    WriteIni(probe.ini);
    RunScenarios(probe);
    std::printf("RESULT %s (%d failed)\n", failures == 0 ? "PASS" : "FAIL", failures);
    return failures;
}
