// The library through its C interface, on the simulated keyboard.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "tests/hooklib/ini_fixture.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace {

using zelta::testing::TempIni;

constexpr char kThreeMaps[] =
    "[MAPS]\nOne=\nTwo=\nThree=\n[Selectors]\n30_CA=Two\n[One]\n18_N=1\n[Two]\n18_N=2\n"
    "[Three]\n18_N=3\n+dead=\n";

std::vector<std::string>* sim_log = nullptr;

void Record(void*, int op, uint32_t value) {
    if (sim_log == nullptr) return;
    sim_log->push_back(op == ZELTA_SIM_CHAR   ? "char " + std::to_string(value)
                       : op == ZELTA_SIM_PASS ? "pass"
                                              : "yield");
}

std::atomic<int> notifications{0};
void CountNotify(void*, uint32_t message, uint32_t wparam, uint32_t lparam) {
    if (message == ZELTA_WM_COMMAND && wparam == 101 && lparam == 0x20000) ++notifications;
}

std::string Selected(const TempIni& ini) {
    char value[16];
    zelta::profile::GetPrivateProfileString("ZELTA", "Selected", "<none>", value, sizeof value,
                                            ini.c_path());
    // The reader trims, so look at the raw line for the padding.
    std::string text = ini.Read();
    std::size_t at = text.find("Selected=");
    return at == std::string::npos ? value : text.substr(at + 9, text.find('\n', at) - at - 9);
}

class ExportsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
        sim_log = &log;
        ZeltaSimSetSink(&Record, nullptr);
    }
    void TearDown() override {
        UNINSTALL();
        ZeltaSimSetSink(nullptr, nullptr);
        sim_log = nullptr;
    }
    std::vector<std::string> log;
};

TEST_F(ExportsTest, BeforeInstallEverythingIsEmptyAndHarmless) {
    EXPECT_EQ(GETZELTAVERSION(), 0x7D3A4413u);
    EXPECT_EQ(GETLOADEDMAPS(), 0);
    EXPECT_STREQ(MAPBYINDEX(5), "<off>");
    EXPECT_EQ(INDEXBYMAP("<off>"), 0);
    LOADMAPS();
    LOADAMAP(3);
    SELECTMAP(4);
    EXPECT_EQ(GETSELECTED(), 0);
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 0);
    EXPECT_STRNE(ZeltaKeyboardError(), "");
    UNINSTALL();  // nothing to do, nothing written
}

TEST_F(ExportsTest, InstallLimitsTheSavedMapAndUninstallSavesIt) {
    struct Case {
        const char* saved;
        int current;
        const char* written;
    } cases[] = {
        {"Selected=7\n", 3, " 3"},   {"", 0, " 0"},
        {"Selected= 2\n", 2, " 2"},  {"Selected=-4\n", 0, " 0"},
        {"Selected=300\n", 3, " 3"},
    };
    for (const auto& c : cases) {
        TempIni ini(std::string(kThreeMaps) + "[ZELTA]\n" + c.saved);
        INSTALL(0, ini.c_path());
        EXPECT_EQ(GETLOADEDMAPS(), 3);
        EXPECT_EQ(GETSELECTED(), c.current) << c.saved;
        UNINSTALL();
        EXPECT_EQ(Selected(ini), c.written) << c.saved;
    }
}

TEST_F(ExportsTest, UninstallWritesTwoCharacterNumbers) {
    std::string text = "[MAPS]\n";
    for (int i = 1; i <= 12; ++i) text += "m" + std::to_string(i) + "=\n";
    for (int map : {5, 12}) {
        TempIni ini(text);
        INSTALL(0, ini.c_path());
        SELECTMAP(static_cast<uint8_t>(map));
        UNINSTALL();
        EXPECT_EQ(Selected(ini), map == 5 ? " 5" : "12");
    }
}

TEST_F(ExportsTest, SecondInstallKeepsTheFirstFile) {
    TempIni first(kThreeMaps);
    TempIni second("[MAPS]\nOnly=\n");
    INSTALL(0, first.c_path());
    INSTALL(0, second.c_path());
    EXPECT_EQ(GETLOADEDMAPS(), 3);
}

// The status numbers are the library's interface: a program built against
// another version of the header asks by number.
static_assert(ZELTA_STATUS_MAP_CHANGED == 0);
static_assert(ZELTA_STATUS_KEYBOARD_WORKING == 1);
static_assert(ZELTA_STATUS_CAPTURE == 2);
static_assert(ZELTA_STATUS_SILENT == 3);
static_assert(ZELTA_STATUS_DEAD_KEY_PENDING == 4);

TEST_F(ExportsTest, StatusReportsAHotkeySwitchOnce) {
    TempIni ini(kThreeMaps);
    INSTALL(0, ini.c_path());
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 1);
    SELECTMAP(1);
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_MAP_CHANGED), 0);  // the editor's own switch is not reported
    ZeltaSimSetKeyState(0x11, -128);
    const uint32_t ctrl_alt_a = (30u << 16) | (1u << 29) | 1u;
    EXPECT_EQ(KEYBOARDHOOK(0, 'A', ctrl_alt_a), -1);
    EXPECT_EQ(KEYBOARDHOOK(0, 'A', ctrl_alt_a | (3u << 30)), -1);
    ZeltaSimSetKeyState(0x11, 0);
    EXPECT_EQ(GETSELECTED(), 2);
    EXPECT_EQ(GETSTATUS(7), 0);  // other numbers leave the flag alone
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_MAP_CHANGED), 1);
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_MAP_CHANGED), 0);
}

std::atomic<int> status_calls{0};
void CountStatus(void*) {
    ++status_calls;
}

TEST_F(ExportsTest, StatusListenerHearsWhenTheFlagIsRaised) {
    TempIni ini(kThreeMaps);
    status_calls = 0;
    ZeltaSetStatusListener(&CountStatus, nullptr);
    INSTALL(0, ini.c_path());
    SELECTMAP(1);
    const uint32_t ctrl_alt_a = (30u << 16) | (1u << 29) | 1u;
    const uint32_t e = (18u << 16) | 1u;
    struct Step {
        uint32_t key_data;
        bool read_first;
        int calls;
    } steps[] = {
        {e, false, 0},                        // a key that is no selector raises nothing
        {ctrl_alt_a, false, 1},               // the selector raises the flag
        {ctrl_alt_a | (3u << 30), false, 1},  // its release does not
        {ctrl_alt_a, false, 1},               // the flag is still up: nothing new to hear
        {ctrl_alt_a, true, 2},                // raised again once it was read
    };
    ZeltaSimSetKeyState(0x11, -128);
    for (const Step& step : steps) {
        if (step.read_first) GETSTATUS(ZELTA_STATUS_MAP_CHANGED);
        KEYBOARDHOOK(0, step.key_data == e ? 'E' : 'A', step.key_data);
        EXPECT_EQ(status_calls.load(), step.calls) << step.key_data;
    }
    ZeltaSetStatusListener(nullptr, nullptr);
    GETSTATUS(ZELTA_STATUS_MAP_CHANGED);
    KEYBOARDHOOK(0, 'A', ctrl_alt_a);
    ZeltaSimSetKeyState(0x11, 0);
    EXPECT_EQ(status_calls.load(), 2);
}

TEST_F(ExportsTest, CaptureNotifiesTheEditorWindowAndGetscanReadsIt) {
    TempIni ini(kThreeMaps);
    ZeltaWindow window = ZeltaRegisterWindow(&CountNotify, nullptr);
    ASSERT_NE(window, 0);
    INSTALL(window, ini.c_path());
    EXPECT_EQ(GETSCAN(), 0);
    SETSILENT(1);
    SETDEMO(1);
    notifications = 0;
    ZeltaSimSetKeyState(0x10, -128);
    EXPECT_EQ(KEYBOARDHOOK(0, 'A', (30u << 16) | 1u), -1);
    ZeltaSimSetKeyState(0x10, 0);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(GETSCAN(), 9 * 256 + 30);
    SETDEMO(0);
    log.clear();
    EXPECT_EQ(KEYBOARDHOOK(0, 'E', (18u << 16) | 1u), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"pass"}));
    ZeltaUnregisterWindow(window);
}

TEST_F(ExportsTest, WepUninstallsAndSaves) {
    TempIni ini(kThreeMaps);
    INSTALL(0, ini.c_path());
    SELECTMAP(2);
    EXPECT_EQ(WEP(0), 1);
    EXPECT_EQ(GETLOADEDMAPS(), 0);
    EXPECT_EQ(Selected(ini), " 2");
}

TEST_F(ExportsTest, UnknownBackendIsRefusedAndAMissingOneIsReported) {
    EXPECT_EQ(ZeltaSelectKeyboard("nonsense"), -1);
    EXPECT_EQ(ZeltaSelectKeyboard("auto"), 0);
    EXPECT_EQ(ZeltaSelectKeyboard("sim"), 0);
}

// The names and texts the library hands out are never rewritten under a
// caller that keeps them, here while another thread selects again.
TEST_F(ExportsTest, NamesGivenOutStayAsTheyWere) {
    ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
    const char* name = ZeltaKeyboardName();
    const char* error = ZeltaKeyboardError();
    const std::string error_text = error;
    std::atomic<bool> stop{false};
    std::thread selector([&] {
        for (int i = 0; !stop; ++i) ZeltaSelectKeyboard(i % 2 == 0 ? "auto" : "sim");
    });
    int unknown = 0;
    for (int i = 0; i < 2000; ++i) {
        std::string now = ZeltaKeyboardName();
        if (now != "sim" && now != "x11" && now != "evdev") ++unknown;
    }
    stop = true;
    selector.join();
    EXPECT_EQ(unknown, 0);
    ASSERT_EQ(ZeltaSelectKeyboard("auto"), 0);
    EXPECT_STREQ(name, "sim");
    EXPECT_EQ(error, error_text);
    ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
}

// Keystrokes arrive on the backend's thread while the editor reloads maps on
// its own; the lock must keep every lookup on complete maps.
TEST_F(ExportsTest, HookAndReloadsOnTwoThreads) {
    TempIni ini(std::string(kThreeMaps) + "[One]\n40_N=+dead,^\n");
    INSTALL(0, ini.c_path());
    SELECTMAP(1);
    sim_log = nullptr;
    std::atomic<bool> stop{false};
    std::thread keys([&] {
        while (!stop) {
            for (uint32_t scan : {40u, 18u, 19u}) {
                KEYBOARDHOOK(0, 'X', (scan << 16) | 1u);
                KEYBOARDHOOK(0, 'X', (scan << 16) | 1u | (3u << 30));
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        if (i % 2 == 0) {
            LOADMAPS();
        } else {
            LOADAMAP(1);
        }
        SELECTMAP(static_cast<uint8_t>(i % 4));
    }
    stop = true;
    keys.join();
    EXPECT_EQ(GETLOADEDMAPS(), 3);
}

}  // namespace

namespace {

// A caller of the C interface tells a file's encoding from ZeltaTextEncoding,
// names come in it, and a file converted between two loads is read anew.
TEST_F(ExportsTest, TheEncodingOfTheLoadedFileIsToldAndFollowed) {
    EXPECT_EQ(ZeltaTextEncoding(), ZELTA_ENCODING_WINDOWS_1252);
    TempIni ini("[MAPS]\nGr\xFC\xDF=\n[Gr\xFC\xDF]\n18_N=\\128\n");
    INSTALL(0, ini.c_path());
    SELECTMAP(1);
    EXPECT_EQ(ZeltaTextEncoding(), ZELTA_ENCODING_WINDOWS_1252);
    EXPECT_STREQ(MAPBYINDEX(1), "Gr\xFC\xDF");
    KEYBOARDHOOK(0, 0x41, 1u | (18u << 16));
    EXPECT_EQ(log, (std::vector<std::string>{"char 8364"}));

    ini.Write(
        "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nGr\xC3\xBC\xC3\x9F=\n[Gr\xC3\xBC\xC3\x9F]\n"
        "18_N=\\u{1F600}\\128\n");
    LOADAMAP(1);  // the encoding changed: every map is read again
    EXPECT_EQ(ZeltaTextEncoding(), ZELTA_ENCODING_UTF8);
    EXPECT_STREQ(MAPBYINDEX(1), "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(INDEXBYMAP("gr\xC3\xBC\xC3\x9F"), 1);
    log.clear();
    KEYBOARDHOOK(0, 0x41, 1u | (18u << 16));
    EXPECT_EQ(log, (std::vector<std::string>{"char 128512", "char 8364"}));
}

TEST(DecodeText, DecodesInTheEncodingAsked) {
    char utf8[] = "\\233\\u{3b1}\\s";
    char windows1252[] = "\\233\\u{3b1}\\s";
    EXPECT_STREQ(ZeltaDecodeText(utf8, ZELTA_ENCODING_UTF8), "\xC3\xA9\xCE\xB1 ");
    EXPECT_STREQ(ZeltaDecodeText(windows1252, ZELTA_ENCODING_WINDOWS_1252), "\xE9\\u{3b1} ");
}

}  // namespace

namespace {

constexpr char kRules[] =
    "[MAPS]\nOne=\nTwo=\n+dead=\n[Selectors]\n30_CA=Two\n"
    "[One]\n18_N=1\n40_N=+dead,^\n[Two]\n18_N=2\n[+dead]\n18_N=d\n"
    "[Applications]\nxterm=Two\nfirefox=<off>\n"
    "[ZELTA]\nSelected=1\n";

// The map the user chose, the one a rule gives the focused application, and
// what a selector, a dead key and the exit make of them.
TEST_F(ExportsTest, ApplicationRulesGiveTheirMapWhileTheApplicationHasTheFocus) {
    TempIni ini(kRules);
    INSTALL(0, ini.c_path());
    auto press = [&](std::uint32_t scan, std::uint32_t flags = 0) {
        log.clear();
        KEYBOARDHOOK(0, 0x41, 1u | (scan << 16) | flags);
        KEYBOARDHOOK(0, 0x41, 1u | (scan << 16) | flags | (3u << 30));
        return log;
    };
    auto rule = [] {
        char pattern[64];
        ZeltaCurrentRule(pattern, sizeof pattern);
        return std::string(pattern);
    };
    using Log = std::vector<std::string>;
    ASSERT_EQ(GETSELECTED(), 1);

    ZeltaSetFocusedApplication("xterm", "XTerm");
    EXPECT_EQ(GETSELECTED(), 2);
    EXPECT_EQ(rule(), "xterm");
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_RULE_SWITCHED), 1);
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_RULE_SWITCHED), 0);  // read and cleared
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_MAP_CHANGED), 0);    // nothing to announce
    EXPECT_EQ(press(18), (Log{"char 50"}));

    ZeltaSetFocusedApplication("Navigator", "firefox");
    EXPECT_EQ(GETSELECTED(), 0);
    EXPECT_EQ(press(18), (Log{"pass", "pass"}));

    ZeltaSetFocusedApplication("kitty", "kitty");  // no rule: the chosen map
    EXPECT_EQ(GETSELECTED(), 1);
    EXPECT_EQ(rule(), "");
    EXPECT_EQ(press(18), (Log{"char 49"}));

    // A dead key waiting in one application is dropped when the focus moves.
    press(40);
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_DEAD_KEY_PENDING), 1);
    ZeltaSetFocusedApplication("xterm", "XTerm");
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_DEAD_KEY_PENDING), 0);

    // A map chosen by its selector in a ruled application holds there, also
    // in its other windows, and is the chosen map once the focus leaves.
    ZeltaSetFocusedApplication("firefox", "firefox");
    EXPECT_EQ(GETSELECTED(), 0);
    ZeltaSimSetKeyState(0x11, -128);  // Ctrl+Alt+A selects Two
    press(30, 1u << 29);
    ZeltaSimSetKeyState(0x11, 0);
    EXPECT_EQ(GETSELECTED(), 2);
    EXPECT_EQ(ZeltaChosenMap(), 2);
    EXPECT_EQ(rule(), "");  // the user's choice, not the rule's
    ZeltaSetFocusedApplication("firefox", "firefox");
    EXPECT_EQ(GETSELECTED(), 2);
    ZeltaSetFocusedApplication("kitty", "kitty");
    EXPECT_EQ(GETSELECTED(), 2);
    ZeltaSetFocusedApplication("xterm", "XTerm");
    EXPECT_EQ(rule(), "xterm");
    EXPECT_EQ(ZeltaChosenMap(), 2);
    SELECTMAP(1);  // the editor's list: chosen, and current at once
    EXPECT_EQ(GETSELECTED(), 1);
    EXPECT_EQ(rule(), "");
    ZeltaSetFocusedApplication("firefox", "firefox");
    UNINSTALL();
    EXPECT_EQ(Selected(ini), "1");  // never a rule's map
}

}  // namespace
