// Latency of an edit in the editor, end to end on a private Xvfb: from the
// click on Add (the text typed into the replacement text beforehand) until
// the file holds the new text, and until the key, pressed in another window,
// types the new text there. The second figure includes the switch of focus
// to that window, after which the editor leaves silent mode and the X11
// backend grabs the key. Not a test: run by hand
// (bench_editor_add_latency [rounds]) and read the figures.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/fonts.h"
#include "resources/ids/main_window_ids.h"
#include "tests/e2e_x11/editor_window.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace {

using namespace zelta::e2e;
namespace main_ids = zelta::resources::main_ids;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned kT = 20, kA = 30, kX = 45, kY = 21, kLeftCtrl = 29, kF11 = 87, kF12 = 88;

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Print(const char* what, std::vector<double> samples) {
    if (samples.empty()) {
        std::printf("%-48s no samples\n", what);
        return;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%-48s median %7.1f ms  p90 %7.1f ms  max %7.1f ms  (%zu rounds)\n", what,
                samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back(),
                samples.size());
}

template <typename Check>
bool Until(Check check, Clock::duration limit = 10s) {
    Clock::time_point end = Clock::now() + limit;
    while (!check()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    zelta::ui::InstallFontSubstitutions();

    XServer server;
    if (server.display().empty()) {
        std::fprintf(stderr, "no X server: %s\n", server.error().c_str());
        return 1;
    }
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    zelta::testing::WriteFile(ini,
                              "[MAPS]\nWork=\n[Work]\n20_N=y\n[ZELTA]\nSelected=1\nShowWindow=1\n");
    PhysicalKeyboard keyboard(server.display());
    Recorder recorder(server.display());
    EditorWindow editor(server.display(), ini, folder.path().string(), "Work");
    if (!keyboard.ready() || !editor.error().empty()) {
        std::fprintf(stderr, "set-up failed: %s\n", editor.error().c_str());
        return 1;
    }
    // Choose T once: capture it in the key field. The probe looks at keys
    // never pressed, since a probe's own grab can make the backend's fail.
    editor.Click(main_ids::kKeyField);
    Until([&] { return keyboard.IsGrabbed(kF11 + 8, 0) || keyboard.IsGrabbed(kF12 + 8, 0); });
    keyboard.Tap(kT);
    std::this_thread::sleep_for(200ms);

    std::vector<double> written, typed;
    int wrong = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool x = round % 2 == 0;  // the text alternates between "x" and "y"
        const char letter = x ? 'x' : 'y';
        editor.Click(main_ids::kTextEdit);
        if (!Until([&] { return !keyboard.IsGrabbed(kT + 8, 0); })) ++wrong;
        std::this_thread::sleep_for(100ms);  // the click's focus has settled
        keyboard.Press(kLeftCtrl);
        keyboard.Tap(kA);
        keyboard.Release(kLeftCtrl);
        keyboard.Tap(x ? kX : kY);
        std::this_thread::sleep_for(50ms);  // the editor has the text before Add

        Clock::time_point start = Clock::now();
        editor.Click(main_ids::kAdd);
        XSetInputFocus(keyboard.display(), recorder.window(), RevertToParent, CurrentTime);
        XSync(keyboard.display(), False);
        recorder.Clear();
        bool arrived = false;
        bool stored = false;
        Clock::time_point end = start + 10s;
        while (!arrived && Clock::now() < end) {
            if (!stored && zelta::testing::Value(ini, "Work", "20_N") == std::string(1, letter)) {
                stored = true;
                written.push_back(Millis(Clock::now() - start));
            }
            keyboard.Tap(kT);
            recorder.Collect(1ms);
            for (const KeyRecord& record : recorder.records()) {
                if (record.character == static_cast<char32_t>(letter)) {
                    typed.push_back(Millis(record.received - start));
                    arrived = true;
                    break;
                }
            }
        }
        if (!arrived) {
            ++wrong;
            std::fprintf(stderr, "round %d: %s; the file has \"%s\"\n", round,
                         stored ? "stored" : "not stored",
                         zelta::testing::Value(ini, "Work", "20_N").c_str());
        }
    }
    // The same switch to the other window without an edit: what the editor's
    // deactivation costs by itself.
    std::vector<double> switched;
    const char current = rounds % 2 == 0 ? 'y' : 'x';
    for (int round = 0; round < rounds; ++round) {
        editor.Click(main_ids::kTextEdit);
        if (!Until([&] { return !keyboard.IsGrabbed(kT + 8, 0); })) ++wrong;
        std::this_thread::sleep_for(50ms);
        Clock::time_point start = Clock::now();
        XSetInputFocus(keyboard.display(), recorder.window(), RevertToParent, CurrentTime);
        XSync(keyboard.display(), False);
        recorder.Clear();
        bool arrived = false;
        while (!arrived && Clock::now() < start + 10s) {
            keyboard.Tap(kT);
            recorder.Collect(1ms);
            for (const KeyRecord& record : recorder.records()) {
                if (record.character == static_cast<char32_t>(current)) {
                    switched.push_back(Millis(record.received - start));
                    arrived = true;
                    break;
                }
            }
        }
        if (!arrived) ++wrong;
    }
    std::printf("editor Add on the X11 backend, Xvfb %s\n", server.display().c_str());
    Print("Add -> the file holds the text", written);
    Print("Add -> the key types it in another window", typed);
    Print("focus to another window -> its key types (no edit)", switched);
    std::printf("%d rounds failed\n", wrong);
    return wrong == 0 ? 0 : 1;
}
