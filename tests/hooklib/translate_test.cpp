/*
 * Feeds made-up key events to TranslateKeystroke and checks what it asks of the platform.
 * FakePlatform answers for modifiers and focus from plain fields and logs the calls; the fixture
 * loads kConfig and selects Main, and its Key method packs an event, runs it and returns the log.
 * What a key does depends on state left by earlier ones, namely the current map, a pending dead
 * key and the capture and silent switches, so the order of the calls within a test matters.
 */
#include "hooklib/core/translate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hooklib/core/loader.h"
#include "tests/hooklib/ini_fixture.h"

namespace zelta {
namespace {

// Records what the hook did, in the words of zelta-cli simulate.
class FakePlatform final : public HookPlatform {
  public:
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override {
        log.push_back("pass");
        return 0;
    }
    // Follows the Windows convention: a negative value means held, and the low bit means toggled
    // on, as for Caps Lock. Alt is not answered here, since it arrives in the event data.
    std::int16_t GetKeyState(std::uint8_t vk) override {
        if (vk == 0x10) return shift ? -128 : 0;
        if (vk == 0x11) return ctrl ? -128 : 0;
        if (vk == 0x14) return caps ? 1 : 0;
        return 0;
    }
    std::uintptr_t GetFocus() override { return focus ? 7 : 0; }
    void PostChar(std::uintptr_t window, char32_t code) override {
        EXPECT_EQ(window, 7u);
        log.push_back("char " + std::to_string(code));
    }
    void PostCapture() override { log.push_back("notify"); }
    // The callback lets a test act in the middle of a keystroke, for example by reloading the
    // maps.
    void Yield() override {
        log.push_back("yield");
        if (on_yield) on_yield();
    }

    bool shift = false, ctrl = false, caps = false, focus = true;
    std::vector<std::string> log;
    std::function<void()> on_yield;
};

// Main is slot 1, +acute slot 2 and Other slot 3, the numbers compared with table.current. A text
// of a plus and a map name starts a dead key, and what follows the comma is its default.
constexpr char kConfig[] =
    "[MAPS]\nMain=\n+acute=\nOther=\n"
    "[Selectors]\n2_CA=Other\n3_CA=main\n4_CA=nowhere\n30_N=Main\n"
    "[Main]\n"
    "18_N=e\n"         // E
    "19_N=\n"          // R: empty text
    "30_S=A!\n"        // Shift+A (and Caps Lock)
    "31_C=ctrl\n"      // Ctrl+S
    "32_A=alt\n"       // Alt+D
    "200_N=up\n"       // cursor up (extended)
    "28_N=enter\n"     // Return: ignored by virtual-key code
    "40_N=+acute,^\n"  // dead key with default text
    "41_N=+acute\n"    // dead key without default text
    "39_N=+nomap,x\n"  // dead key naming no map
    "38_N=+ACUTE\n"    // names match without case
    "33_N=a\\sb\n"
    "2_CA=both\n"  // Ctrl+Alt+1: also a selector, which wins
    "[+acute]\n18_N=\xe9\n40_N=+acute,^\n"
    "[Other]\n18_N=E2\n";

class TranslateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadMaps(table, ini.Reader());
        state.installed = true;
        SelectMap(state, table, 1);
    }
    void TearDown() override {
        ClearMapTable(table);
        StoreMap(table, 0, nullptr);
    }

    // Presses (down) or releases a key; returns the log of the event.
    std::vector<std::string> Key(bool down, std::uint8_t scan, std::uint16_t vk = 0x41,
                                 bool extended = false, bool alt = false) {
        platform.log.clear();
        // Laid out like the lParam of a Windows key message: repeat count in the low bits, scan
        // code from bit 16, extended key at 24, Alt at 29, and bits 30 and 31 set for a release.
        std::uint32_t data = 1u | (static_cast<std::uint32_t>(scan) << 16);
        if (extended) data |= 1u << 24;
        if (alt) data |= 1u << 29;
        if (!down) data |= 3u << 30;
        std::int32_t result = TranslateKeystroke(state, table, platform, 0, vk, data);
        // CallNext logs a pass by itself, while swallowing shows only in the result, so it is
        // added here as the last entry.
        if (result == kSwallow) platform.log.push_back("swallow");
        return platform.log;
    }
    // The default 0x41 is not one of the ignored virtual keys, so the scan code decides.
    std::vector<std::string> Down(std::uint8_t scan, std::uint16_t vk = 0x41) {
        return Key(true, scan, vk);
    }
    std::vector<std::string> Up(std::uint8_t scan, std::uint16_t vk = 0x41) {
        return Key(false, scan, vk);
    }

    testing::MemoryIni ini{kConfig};
    MapTable table;
    TranslationState state;
    FakePlatform platform;
};

using Log = std::vector<std::string>;

// The release is swallowed without typing again; otherwise the application would see a key go up
// that it never saw go down.
TEST_F(TranslateTest, MappedKeyTypesItsTextAndSwallowsBothHalves) {
    EXPECT_EQ(Down(18), (Log{"char 101", "swallow"}));
    EXPECT_EQ(Up(18), (Log{"swallow"}));
    EXPECT_EQ(Down(33), (Log{"char 97", "char 32", "char 98", "swallow"}));
}

TEST_F(TranslateTest, UnmappedKeysPassBothHalves) {
    EXPECT_EQ(Down(17), (Log{"pass"}));
    EXPECT_EQ(Up(17), (Log{"pass"}));
    SelectMap(state, table, 0);
    EXPECT_EQ(Down(18), (Log{"pass"}));
}

// Scan 28 has a text, but the virtual key is judged first. 8 is not ignored, and with it the same
// scan types "enter".
TEST_F(TranslateTest, IgnoredVirtualKeysPassEvenWhenMapped) {
    for (std::uint16_t vk : {0, 1, 7, 13, 14, 15, 16, 17, 18}) {
        EXPECT_EQ(Down(28, vk), (Log{"pass"})) << vk;
    }
    EXPECT_EQ(Down(28, 8),
              (Log{"char 101", "char 110", "char 116", "char 101", "char 114", "swallow"}));
}

TEST_F(TranslateTest, ModifiersChooseTheEntry) {
    platform.shift = true;
    EXPECT_EQ(Down(30), (Log{"char 65", "char 33", "swallow"}));
    platform.shift = false;
    platform.caps = true;  // Caps Lock counts as Shift
    EXPECT_EQ(Down(30), (Log{"char 65", "char 33", "swallow"}));
    platform.shift = true;  // and Shift with Caps Lock still only as Shift
    EXPECT_EQ(Down(30), (Log{"char 65", "char 33", "swallow"}));
    platform.shift = platform.caps = false;
    platform.ctrl = true;
    EXPECT_EQ(Down(31), (Log{"char 99", "char 116", "char 114", "char 108", "swallow"}));
    platform.ctrl = false;
    EXPECT_EQ(Key(true, 32, 0x44, false, true),
              (Log{"char 97", "char 108", "char 116", "swallow"}));
    // The extended bit adds 128 to the scan: 72 becomes 200 and finds 200_N, while plain 72 has no
    // entry.
    EXPECT_EQ(Key(true, 72, 0x26, true), (Log{"char 117", "char 112", "swallow"}));
    EXPECT_EQ(Key(true, 72, 0x26, false), (Log{"pass"}));  // keypad 8 is not cursor up
}

// An entry with empty text differs from no entry: it silences the key, where a missing one lets it
// pass.
TEST_F(TranslateTest, EmptyTextTypesNothingButSwallows) {
    EXPECT_EQ(Down(19), (Log{"swallow"}));
    EXPECT_EQ(Up(19), (Log{"swallow"}));
}

TEST_F(TranslateTest, NoFocusTypesNothingButStillSwallows) {
    platform.focus = false;
    EXPECT_EQ(Down(18), (Log{"swallow"}));
}

// Ctrl from GetKeyState and Alt from bit 29 make 2 + 4, so this is 2_CA. The text that Main has
// for it is not typed.
TEST_F(TranslateTest, SelectorSwitchesOnceAndSwallowsBothHalves) {
    platform.ctrl = true;
    EXPECT_EQ(Key(true, 2, 0x31, false, true), (Log{"swallow"}));
    EXPECT_EQ(table.current, 3);
    EXPECT_TRUE(state.map_changed);
    // Cleared by hand, so that the next check shows whether the release switches again.
    state.map_changed = false;
    EXPECT_EQ(Key(false, 2, 0x31, false, true), (Log{"swallow"}));
    EXPECT_FALSE(state.map_changed);
    EXPECT_EQ(Key(true, 3, 0x32, false, true), (Log{"swallow"}));
    EXPECT_EQ(table.current, 1);  // "main" matches "Main"
    EXPECT_EQ(Key(true, 4, 0x33, false, true), (Log{"swallow"}));
    EXPECT_EQ(table.current, 0);  // no such map: translation off
    EXPECT_TRUE(state.map_changed);
    platform.ctrl = false;
    EXPECT_EQ(Down(30), (Log{"swallow"}));  // selectors work with no map current
    EXPECT_EQ(table.current, 1);
}

TEST_F(TranslateTest, CaptureReportsEveryKeyInsteadOfTranslating) {
    state.capture = true;
    platform.shift = true;
    EXPECT_EQ(Down(30), (Log{"notify", "swallow"}));  // also a selector: reported, map stays
    EXPECT_EQ(table.current, 1);
    EXPECT_EQ(state.captured_scan, 30);
    // The modifiers are reported as in a map string, bits plus 8, so Shift gives 9; the scan has
    // nothing added.
    EXPECT_EQ(state.captured_modifiers, 9);
    EXPECT_EQ(Up(30), (Log{"swallow"}));
    EXPECT_EQ(Down(50), (Log{"notify", "swallow"}));  // unmapped keys too
    EXPECT_EQ(Down(42, 16), (Log{"pass"}));           // but not the ignored ones
}

// Silent outranks selectors and texts, and capture outranks silent. Ending capture brings the
// silence back.
TEST_F(TranslateTest, SilentPassesEverythingUnlessCapturing) {
    state.silent = true;
    EXPECT_EQ(Down(18), (Log{"pass"}));
    EXPECT_EQ(Down(30), (Log{"pass"}));  // even a selector hotkey
    EXPECT_EQ(table.current, 1);
    state.capture = true;
    EXPECT_EQ(Down(18), (Log{"notify", "swallow"}));
    state.capture = false;
    EXPECT_EQ(Down(18), (Log{"pass"}));
}

// The dead key itself types nothing. If the next key has an entry in +acute, that text is typed,
// here 233; if not, the default ^ (94) goes out, the hook yields, and the key is then handled by
// Main as usual.
TEST_F(TranslateTest, DeadKeyUsesFollowUpMapOrTypesItsDefault) {
    EXPECT_EQ(Down(40), (Log{"swallow"}));
    EXPECT_TRUE(state.dead_pending);
    EXPECT_EQ(Up(40), (Log{"swallow"}));
    EXPECT_EQ(Down(42, 16), (Log{"pass"}));  // Shift between keeps the dead key
    EXPECT_TRUE(state.dead_pending);
    EXPECT_EQ(Down(18), (Log{"char 233", "swallow"}));
    EXPECT_FALSE(state.dead_pending);
    EXPECT_EQ(Up(18), (Log{"swallow"}));  // E is mapped in Main too

    Down(40);
    EXPECT_EQ(Down(33), (Log{"char 94", "yield", "char 97", "char 32", "char 98", "swallow"}));
    Down(40);
    EXPECT_EQ(Down(17), (Log{"char 94", "yield", "pass"}));
}

TEST_F(TranslateTest, DeadKeysChainAndDefaultsMayBeEmpty) {
    Down(40);
    EXPECT_EQ(Down(40), (Log{"swallow"}));  // +acute's own 40 starts it again
    EXPECT_TRUE(state.dead_pending);
    EXPECT_EQ(Down(18), (Log{"char 233", "swallow"}));
    Down(41);
    // With an empty default no character is posted, but the hook still yields before it handles
    // the key.
    EXPECT_EQ(Down(17), (Log{"yield", "pass"}));
    Down(38);
    EXPECT_TRUE(state.dead_pending);
}

TEST_F(TranslateTest, DeadKeyNamingNoMapTypesTheWholeText) {
    // The codes spell "+nomap,x": the plus and the comma are typed too.
    EXPECT_EQ(Down(39), (Log{"char 43", "char 110", "char 111", "char 109", "char 97", "char 112",
                             "char 44", "char 120", "swallow"}));
    EXPECT_FALSE(state.dead_pending);
}

// Selecting the map that is already current is enough, so E gives e (101) and not 233.
TEST_F(TranslateTest, SelectingAMapDropsThePendingDeadKey) {
    Down(40);
    SelectMap(state, table, 1);
    EXPECT_FALSE(state.dead_pending);
    EXPECT_EQ(Down(18), (Log{"char 101", "swallow"}));
}

// Scan 18 is mapped in Main, so it is the negative code that makes it pass. Key cannot be used, as
// it hands over 0.
TEST_F(TranslateTest, NegativeHookCodePasses) {
    platform.log.clear();
    TranslateKeystroke(state, table, platform, -1, 0x45, 18u << 16);
    EXPECT_EQ(platform.log, (Log{"pass"}));
}

// 127 with the extended bit is 255, the scan that has no key byte in a map string, so not even
// capture reports it.
TEST_F(TranslateTest, ScanByte255AlwaysPasses) {
    state.capture = true;
    EXPECT_EQ(Key(true, 127, 0x41, true), (Log{"pass"}));
}

TEST(TranslateLimits, LongDeadKeyNamesAreCutTo16) {
    testing::MemoryIni ini(
        "[MAPS]\nMain=\n+abcdefghijklmno=\n"
        "[Main]\n18_N=+abcdefghijklmnop,x\n19_N=+abcdefghijklmno\n"
        "[+abcdefghijklmno]\n30_N=found\n");
    MapTable table;
    TranslationState state;
    FakePlatform platform;
    LoadMaps(table, ini.Reader());
    SelectMap(state, table, 1);
    // 16 characters of the 17 name the map; the default begins at the 17th.
    TranslateKeystroke(state, table, platform, 0, 0x45, 18u << 16);
    EXPECT_TRUE(state.dead_pending);
    EXPECT_STREQ(state.dead_default, "p,x");
    // Drops the pending dead key. Otherwise key 19, which the follow-up map lacks, would first
    // type the default "p,x".
    SelectMap(state, table, 1);
    TranslateKeystroke(state, table, platform, 0, 0x52, 19u << 16);
    TranslateKeystroke(state, table, platform, 0, 0x41, 30u << 16);
    // Calling the hook directly skips Key, so the log spans the three keystrokes and has no
    // swallow entries. The dead keys added nothing to it.
    EXPECT_EQ(platform.log, (Log{"char 102", "char 111", "char 117", "char 110", "char 100"}));
    ClearMapTable(table);
    StoreMap(table, 0, nullptr);
}

TEST_F(TranslateTest, ReloadWhilePendingKeepsTheDefaultText) {
    Down(40);
    // A reload with fewer maps frees every map string the dead key came from.
    ini.Write("[MAPS]\nMain=\n[Main]\n18_N=e\n");
    LoadMaps(table, ini.Reader());
    EXPECT_EQ(table.count, 1);
    // The follow-up map is gone, so E counts as having no entry there. The default must therefore
    // live in the state and not in the freed map string.
    EXPECT_EQ(Down(18), (Log{"char 94", "yield", "char 101", "swallow"}));
}

// A reload does not reset the current map, so its number can exceed the count. Such a slot has no
// entries, and the hook does not fall back to Main.
TEST_F(TranslateTest, CurrentMapAboveCountHasNoEntries) {
    SelectMap(state, table, 3);
    ini.Write("[MAPS]\nMain=\n[Main]\n18_N=e\n");
    LoadMaps(table, ini.Reader());
    EXPECT_EQ(table.current, 3);
    EXPECT_EQ(Down(18), (Log{"pass"}));
}

TEST_F(TranslateTest, YieldMayReloadAndTheHookSeesTheNewMap) {
    Down(40);
    platform.on_yield = [&] {
        ini.Write("[MAPS]\nMain=\n[Main]\n33_N=new\n");
        LoadMaps(table, ini.Reader());
    };
    // The codes after the yield spell "new", so the key is looked up once the yield is over. A map
    // pointer held across the yield would lead to freed memory.
    EXPECT_EQ(Down(33), (Log{"char 94", "yield", "char 110", "char 101", "char 119", "swallow"}));
}

}  // namespace
}  // namespace zelta
