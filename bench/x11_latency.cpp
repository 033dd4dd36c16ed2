// Latency of the X11 backend, end to end on a private Xvfb: from the press of
// a key on the server's keyboard to the characters at a recorder window, with
// `zelta-cli run --keyboard x11` translating, compared with `xdotool type`.
// Not a test: run by hand (bench_x11_latency [presses]) and read the figures.

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"

namespace {

using namespace zelta::e2e;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned kA = 30, kS = 31, kW = 17, kE = 18, kR = 19, kT = 20, kF12 = 88;

const std::string kLongText =
    "The-quick-brown-fox-jumps-over-the-lazy-dog;THE_QUICK_BROWN_FOX:0123456789!?.,/";

// 79 emoji as UTF-8, of kinds different ones from U+1F600 on, repeated in
// turn. 79 different ones are more than the spare key codes of any layout
// hold at once, so they are typed in runs; 16 fit, and were bound before
// the key was pressed.
std::string Emoji79(char32_t kinds = 79) {
    std::string text;
    for (char32_t i = 0; i < 79; ++i) {
        char32_t c = 0x1F600 + i % kinds;
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return text;
}

struct Stats {
    double median_us = 0;
    double p99_us = 0;
};

Stats Summarise(std::vector<double> samples) {
    Stats stats;
    if (samples.empty()) return stats;
    std::sort(samples.begin(), samples.end());
    stats.median_us = samples[samples.size() / 2];
    stats.p99_us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return stats;
}

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct KeyRun {
    std::vector<double> first_us;
    std::vector<double> last_us;
    long characters = 0;
    long wrong = 0;  // presses whose text arrived changed, short or reordered
};

// Presses the key `presses` times; each press must bring exactly `text`.
KeyRun MeasureKey(PhysicalKeyboard& keyboard, Recorder& recorder, unsigned key,
                  const std::string& text, std::size_t characters, int presses) {
    KeyRun run;
    for (int i = 0; i < presses; ++i) {
        recorder.Clear();
        Clock::time_point start = Clock::now();
        keyboard.Press(key);
        bool complete = recorder.WaitForCharacters(characters, 2s);
        keyboard.Release(key);
        const auto& records = recorder.records();
        Clock::time_point first{}, last{};
        for (const KeyRecord& record : records) {
            if (record.character == 0) continue;
            if (first == Clock::time_point{}) first = record.received;
            last = record.received;
        }
        if (!complete || recorder.text() != text) ++run.wrong;
        run.characters += static_cast<long>(characters);
        if (first != Clock::time_point{}) {
            run.first_us.push_back(Micros(first - start));
            run.last_us.push_back(Micros(last - start));
        }
        recorder.Collect(0ms);  // the release of a passed key
    }
    return run;
}

void Report(const char* what, const KeyRun& run) {
    Stats first = Summarise(run.first_us);
    Stats last = Summarise(run.last_us);
    std::printf(
        "%-44s first char median %7.0f us  p99 %7.0f us | last char median %7.0f us"
        "  p99 %7.0f us | %ld chars, %ld presses wrong\n",
        what, first.median_us, first.p99_us, last.median_us, last.p99_us, run.characters,
        run.wrong);
}

// Runs `xdotool type` and returns the time until the recorder has the text.
double XdotoolType(const std::string& display, Recorder& recorder, const char* delay, bool* exact) {
    recorder.Clear();
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execlp("xdotool", "xdotool", "type", "--delay", delay, kLongText.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    bool complete = recorder.WaitForCharacters(kLongText.size(), 20s);
    Clock::time_point end = Clock::time_point{};
    for (const KeyRecord& record : recorder.records()) {
        if (record.character != 0) end = record.received;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    *exact = complete && recorder.text() == kLongText;
    return Micros(end - start);
}

std::string Ini() {
    // UTF-8 for the emoji; the decimal escapes mean the same in both encodings.
    return "[MAPS]\nMain=\n[Main]\n88_N=!\n30_N=x\n17_N=\\233\\128\\223\\191\n31_N=" + kLongText +
           "\n18_N=" + Emoji79() + "\n19_N=" + Emoji79(16) +
           "\n[ZELTA]\nEncoding=UTF-8\nSelected= 1\n";
}

}  // namespace

int main(int argc, char** argv) {
    int presses = argc > 1 ? std::atoi(argv[1]) : 1000;
    // Enough presses of the long text for 100,000 characters.
    int long_presses = std::max(presses, 100000 / static_cast<int>(kLongText.size()) + 1);
    XServer server;
    if (server.display().empty()) {
        std::fprintf(stderr, "bench_x11_latency: %s\n", server.error().c_str());
        return 1;
    }
    char dir_template[] = "/tmp/mirla-bench-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return 1;
    std::string ini = std::string(dir_template) + "/zelta.ini";
    std::ofstream(ini, std::ios::binary) << Ini();

    PhysicalKeyboard keyboard(server.display());
    Recorder recorder(server.display());
    if (!keyboard.ready() || !recorder.focused()) {
        std::fprintf(stderr, "bench_x11_latency: no keyboard device or no focus\n");
        return 1;
    }
    // The cores this run may use (taskset narrows them), not all the machine has.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    long cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus)
                                                               : sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("X11 backend latency on Xvfb %s, %ld cores, %d presses per case\n",
                server.display().c_str(), cores, presses);

    KeyRun baseline = MeasureKey(keyboard, recorder, kT, "t", 1, presses);
    Report("unmapped key, Mirla not running", baseline);

    {
        MirlaProcess mirla({"--ini", ini, "--keyboard", "x11"}, {"DISPLAY=" + server.display()});
        mirla.WaitForStderr("translating");
        for (int attempt = 0; attempt < 100; ++attempt) {
            keyboard.Press(kF12);
            keyboard.Release(kF12);
            if (recorder.WaitForCharacters(1, 100ms)) break;
        }
        recorder.Clear();

        KeyRun passing = MeasureKey(keyboard, recorder, kT, "t", 1, presses);
        Report("unmapped key, Mirla running", passing);
        std::printf("%-44s median %+7.0f us  p99 %+7.0f us\n", "  added by Mirla",
                    Summarise(passing.first_us).median_us - Summarise(baseline.first_us).median_us,
                    Summarise(passing.first_us).p99_us - Summarise(baseline.first_us).p99_us);
        Report("mapped key, 1-character text", MeasureKey(keyboard, recorder, kA, "x", 1, presses));
        KeyRun long_run =
            MeasureKey(keyboard, recorder, kS, kLongText, kLongText.size(), long_presses);
        Report("mapped key, 79-character text", long_run);
        Report("mapped key, 4 characters the layout lacks",
               MeasureKey(keyboard, recorder, kW, "\u00e9\u20ac\u00df\u00bf", 4, presses));

        // Each press rebinds every spare code twice or more: fewer presses.
        KeyRun emoji_run =
            MeasureKey(keyboard, recorder, kE, Emoji79(), 79, std::min(presses, 100));
        Report("mapped key, 79 different emoji", emoji_run);
        KeyRun prepared_run = MeasureKey(keyboard, recorder, kR, Emoji79(16), 79, presses);
        Report("mapped key, 79 emoji of 16 kinds", prepared_run);
        double mirla_79 = Summarise(long_run.last_us).median_us;
        std::printf("%-44s last char median %.1f x the 79-character text\n", "  79 different",
                    Summarise(emoji_run.last_us).median_us / mirla_79);
        std::printf("%-44s last char median %.1f x the 79-character text\n", "  16 kinds",
                    Summarise(prepared_run.last_us).median_us / mirla_79);
        // Stop Mirla: xdotool types through XTest like Mirla and would not be
        // translated anyway, but a quiet server is fairer.
        mirla.Stop();

        std::vector<double> fast, slow;
        bool fast_exact = true, slow_exact = true;
        for (int i = 0; i < 20; ++i) {
            bool exact = false;
            fast.push_back(XdotoolType(server.display(), recorder, "0", &exact));
            fast_exact = fast_exact && exact;
        }
        for (int i = 0; i < 5; ++i) {
            bool exact = false;
            slow.push_back(XdotoolType(server.display(), recorder, "12", &exact));
            slow_exact = slow_exact && exact;
        }
        double fast_median = Summarise(fast).median_us;
        double slow_median = Summarise(slow).median_us;
        std::printf(
            "xdotool type --delay 0, 79 characters:  median %8.0f us (%s)  = %.1f x Mirla\n",
            fast_median, fast_exact ? "exact" : "NOT exact", fast_median / mirla_79);
        std::printf(
            "xdotool type (default delay), 79 chars: median %8.0f us (%s)  = %.1f x Mirla\n",
            slow_median, slow_exact ? "exact" : "NOT exact", slow_median / mirla_79);
    }
    std::remove(ini.c_str());
    rmdir(dir_template);
    return 0;
}
