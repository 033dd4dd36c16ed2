// What zelta-cli run prints as the library wakes it, on the simulated
// keyboard: a line for each switch by a selector or an application rule, and
// neither a line nor a wake-up while nothing changes.
#include "tools/cli/map_announcement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::testing {
namespace {

int wake_ups = 0;
void CountWakeUp(void*) {
    ++wake_ups;
}

// F1 selects Greek; a Windows-1252 file whose names are printed as UTF-8.
constexpr char kConfig[] =
    "[MAPS]\nMain=\nSymbols=\nGreek=\nFran\xE7"
    "ais=\n[Selectors]\n59_N=Greek\n"
    "[Applications]\nfirefox=<off>\n*term*=Symbols\nlibre\xE9*=Fran\xE7"
    "ais\n"
    "[ZELTA]\nSelected=1\n";

void PressF1() {
    KEYBOARDHOOK(0, 0x70, 1u | (59u << 16));
    KEYBOARDHOOK(0, 0x70, 1u | (59u << 16) | (3u << 30));
}

void Focus(const char* instance, const char* class_name) {
    ZeltaSetFocusedApplication(instance, class_name);
}

TEST(MapAnnouncement, EverySwitchIsOneLineAndNothingElseWakes) {
    ScratchFolder folder;
    std::string ini = folder / "zelta.ini";
    WriteFile(ini, kConfig);
    ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
    ZeltaSetStatusListener(&CountWakeUp, nullptr);
    INSTALL(0, ini.c_str());
    ASSERT_EQ(cli::MapAnnouncement(), "");

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* printed;  // "": nothing, and no wake-up
    } steps[] = {
        {"a ruled application", [] { Focus("xterm", "XTerm"); }, "Symbols (rule *term*)"},
        {"another window of it", [] { Focus("xterm", "XTerm"); }, ""},
        {"another application of that rule", [] { Focus("gnome-terminal", nullptr); }, ""},
        {"an application without a rule", [] { Focus("gedit", "Gedit"); }, "Main"},
        {"one without a rule, same map", [] { Focus("kate", "Kate"); }, ""},
        {"<off>", [] { Focus("Navigator", "firefox"); }, "<off> (rule firefox)"},
        {"no name known", [] { Focus(nullptr, nullptr); }, "Main"},
        {"a name in the file's encoding", [] { Focus("libre\xE9office", nullptr); },
         "Fran\xC3\xA7"
         "ais (rule libre\xC3\xA9*)"},
        {"a selector in a ruled application", PressF1, "Greek"},
        {"leaving it for the chosen map, which is that one", [] { Focus("gedit", nullptr); }, ""},
        {"back in the ruled application", [] { Focus("xterm", "XTerm"); }, "Symbols (rule *term*)"},
    };
    for (const Step& step : steps) {
        wake_ups = 0;
        step.act();
        EXPECT_EQ(wake_ups != 0, *step.printed != '\0') << step.what;
        EXPECT_EQ(cli::MapAnnouncement(), step.printed) << step.what;
        EXPECT_EQ(cli::MapAnnouncement(), "") << step.what << ": the flags are cleared";
    }
    UNINSTALL();
    ZeltaSetStatusListener(nullptr, nullptr);
}

}  // namespace
}  // namespace zelta::testing
