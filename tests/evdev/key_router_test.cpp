/*
 * Drives a KeyRouter with fake keyboards and checks which calls reach the hook, which key events
 * leave through the virtual keyboard and which devices are grabbed. A test adds nodes to the fake
 * source, calls Make() to build layout, typer and router over the fixture's fakes, then Start().
 * Key() and Queue() put events in a node as the kernel would, and DevicesReadable() has the router
 * read them. The router calls the static Hook, which reaches the running fixture through current_;
 * the fixture records the call, swallows or passes the key and queues text for the typer. Output
 * is compared event by event, or replayed through an XkbRecorder to get the text an application
 * would see.
 */
#include "platform/hook/evdev/key_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/evdev/fake_devices.h"
#include "tests/evdev/xkb_recorder.h"

namespace zelta::hook::evdev {
namespace {

using testing::FakeNode;
using testing::FakeSource;
using testing::FakeVirtualKeyboard;
using testing::KeyOut;
using testing::XkbRecorder;

// One call as the hook received it. The defaulted comparison lets a test check a whole sequence of
// calls, order included, in one expectation.
struct HookCall {
    std::uint16_t virtual_key;
    std::uint32_t key_data;
    bool operator==(const HookCall&) const = default;
};

// The hook library stand-in: keys of `texts` are swallowed and type their
// text on key-down, everything else passes unless swallow_all is set.
class KeyRouterTest : public ::testing::Test {
  protected:
    // The router takes a plain function pointer, which carries no object with it, so the running
    // fixture is found through this static. That works because only one fixture exists at a time.
    KeyRouterTest() { current_ = this; }
    ~KeyRouterTest() override { current_ = nullptr; }

    // Builds the three objects in the order in which they depend on each other. A test that needs
    // another layout sets names_ first. level3_key is the key that acts as AltGr; 0 means that the
    // layout has none.
    void Make(std::uint16_t level3_key = 0) {
        std::string error;
        layout_ = Layout::Create(names_, &error);
        ASSERT_NE(layout_, nullptr) << error;
        typer_ = std::make_unique<TextTyper>(*layout_, UnicodeInput::kCtrlShiftU, nullptr);
        router_ = std::make_unique<KeyRouter>(
            source_, keyboard_, *typer_, chars_, &Hook, level3_key, [this] { ++panics_; },
            [this](const std::string& text) { warnings_.push_back(text); });
    }

    static std::int32_t Hook(std::int16_t code, std::uint16_t virtual_key, std::uint32_t data) {
        return current_->OnHook(code, virtual_key, data);
    }
    // Plays the hook: notes the call, then answers -1 to swallow the key or 0 to pass it on. For a
    // key in texts_ both press and release are swallowed, but only presses and repeats queue its
    // text.
    std::int32_t OnHook(std::int16_t, std::uint16_t virtual_key, std::uint32_t data) {
        calls_.push_back({virtual_key, data});
        shifted_.push_back(router_->KeyState(0x10) < 0);
        // Packs the key into one byte: bits 16 to 22 become the low seven, and the extended flag,
        // bit 24, lands in bit 7. A (0x1E) stays 0x1E, and the Up arrow, 0x48 with the flag,
        // becomes 0xC8. texts_ is keyed by this byte.
        std::uint8_t scan = ((data >> 16) & 0x7F) | ((data >> 17) & 0x80);
        auto it = texts_.find(scan);
        if (it != texts_.end()) {
            // Bit 31 is set on a release, which makes the signed value negative. A repeat,
            // 0x40000001, is still positive and types the text again.
            if (static_cast<std::int32_t>(data) > 0) {
                for (char c : it->second) chars_.Push(static_cast<std::uint8_t>(c));
            }
            return -1;
        }
        return swallow_all_ ? -1 : 0;
    }

    // The kernel queues a key event of the device, stamped with the time.
    void Queue(const std::shared_ptr<FakeNode>& node, std::uint16_t code, std::int32_t value,
               std::int64_t time_us) {
        // The held state is updated along with the queue, since the router asks the device for it
        // when it decides whether a grab is possible. A repeat, value 2, leaves the key held.
        if (value == 0)
            node->held.reset(code);
        else
            node->held.set(code);
        // One complete frame as a real keyboard sends it: the scan code, the key and the closing
        // SYN_REPORT. Nothing is read yet, so a test can queue events on several keyboards before
        // calling DevicesReadable().
        node->queue.push_back({EV_MSC, MSC_SCAN, code, time_us});
        node->queue.push_back({EV_KEY, code, value, time_us});
        node->queue.push_back({EV_SYN, SYN_REPORT, 0, time_us});
    }
    // The kernel reports a key event of the device.
    void Key(const std::shared_ptr<FakeNode>& node, std::uint16_t code, std::int32_t value) {
        // Each event is a millisecond after the last, whichever keyboard it comes from, so that
        // the time stamps agree with the order of the calls.
        clock_us_ += 1000;
        Queue(node, code, value, clock_us_);
        router_->DevicesReadable();
    }
    void Tap(const std::shared_ptr<FakeNode>& node, std::uint16_t code) {
        Key(node, code, 1);
        Key(node, code, 0);
    }
    std::shared_ptr<FakeNode> Keyboard(const std::string& path = "/dev/input/event3") {
        return source_.Add(path);
    }
    // The argument from counts key events, not characters. The recorder starts with no key down,
    // so it should point to a place in the output where everything was released.
    std::u32string Typed(std::size_t from = 0) {
        XkbRecorder app(names_);
        app.FeedAll(keyboard_.out, from);
        return app.text;
    }

    inline static KeyRouterTest* current_ = nullptr;
    LayoutNames names_{"", "", "us", "", ""};
    FakeSource source_;
    FakeVirtualKeyboard keyboard_;
    CharQueue chars_;
    std::unique_ptr<Layout> layout_;
    std::unique_ptr<TextTyper> typer_;
    // Declared after the source, the virtual keyboard, the character queue, the layout and the
    // typer, and therefore destroyed before them.
    std::unique_ptr<KeyRouter> router_;
    // Text typed by each mapped key, keyed by the scan byte that OnHook computes. An entry with an
    // empty string still swallows its key.
    std::map<std::uint8_t, std::string> texts_;
    bool swallow_all_ = false;
    std::vector<HookCall> calls_;
    std::vector<bool> shifted_;  // Shift down when the hook got the call
    std::int64_t clock_us_ = 0;
    std::vector<std::string> warnings_;
    int panics_ = 0;
};

// The layout is that of Windows' key messages: the low bits hold the repeat count, here 1, bit 30
// says that the key was down before, and bit 31 marks a release. A release has both high bits set,
// hence 0xC0000001.
constexpr std::uint32_t kDown = 0x00000001;
constexpr std::uint32_t kRepeat = 0x40000001;
constexpr std::uint32_t kUp = 0xC0000001;
// Puts the scan byte at bits 16 to 23. Tests add the extended flag, 0x01000000, and the Alt flag,
// 0x20000000, themselves.
constexpr std::uint32_t Scan(std::uint32_t scan) {
    return scan << 16;
}

TEST_F(KeyRouterTest, GrabsOnlyOnceNoKeyIsHeld) {
    auto node = Keyboard();
    node->held.set(KEY_ENTER);  // the Enter that started the program
    Make();
    ASSERT_NO_FATAL_FAILURE(router_->Start());
    // A grab now would keep the release of Enter from the system, where the key would stay down.
    // The device is open and counted as waiting instead.
    EXPECT_EQ(node->grabs, 0);
    EXPECT_EQ(router_->waiting_count(), 1u);

    Key(node, KEY_ENTER, 0);  // goes to the system, which saw it go down
    EXPECT_TRUE(node->grabbed);
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(keyboard_.out.empty());

    Tap(node, KEY_B);
    // Press and release of B: the first events read after the grab are the first the hook sees.
    EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(KeyRouterTest, KeyPressedWhileGrabbingGivesTheKeyboardBack) {
    auto node = Keyboard();
    // The key is not down when the router looks before the grab; the fake adds it to the held keys
    // while the grab is taken. Only a second look afterwards can find it.
    node->pressed_at_grab.set(KEY_A);
    Make();
    router_->Start();
    // One grab was taken and then given up. The system already saw A go down, so it has to get the
    // release as well, which brings the second attempt below.
    EXPECT_EQ(node->grabs, 1);
    EXPECT_FALSE(node->grabbed);

    Key(node, KEY_A, 0);
    EXPECT_TRUE(node->grabbed);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(KeyRouterTest, LeavesAloneWhatIsNotOursToGrab) {
    struct Case {
        const char* name;
        FakeNode node;
    };
    // A FakeNode is a keyboard by default, so the name alone sets this one apart. Grabbing it
    // would feed the router's own output back to it as input.
    FakeNode virtual_keyboard;
    virtual_keyboard.name = std::string(kVirtualKeyboardName);
    FakeNode mouse;
    mouse.keyboard = false;
    const Case cases[] = {{"own virtual keyboard", virtual_keyboard}, {"not a keyboard", mouse}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings_.clear();
        source_ = FakeSource();
        auto node = source_.Add("/dev/input/event7", c.node);
        Make();
        router_->Start();
        router_->DeviceAppeared("/dev/input/event7");  // a change of permissions
        EXPECT_FALSE(node->grabbed);
        EXPECT_FALSE(node->open);
        // In none of the lists, not even as busy. A device left in one of them would be retried or
        // would distort every_keyboard_busy().
        EXPECT_EQ(router_->grabbed_count() + router_->waiting_count() + router_->busy_count(), 0u);
        EXPECT_FALSE(router_->every_keyboard_busy());
        EXPECT_TRUE(warnings_.empty());
    }
}

// Another program (another remapper) holds the keyboard's grab: it is kept
// open, reported, and taken as soon as that program lets go, found either by
// the retries or by its events reaching us.
TEST_F(KeyRouterTest, KeyboardGrabbedByAnotherProgramIsTakenOnceItLetsGo) {
    for (bool by_event : {false, true}) {
        SCOPED_TRACE(by_event ? "its events reach us" : "a retry");
        source_ = FakeSource();
        warnings_.clear();
        calls_.clear();
        FakeNode taken;
        taken.grab_fails = true;
        auto node = source_.Add("/dev/input/event7", taken);
        Make();
        router_->Start();
        EXPECT_TRUE(node->open);
        EXPECT_FALSE(node->grabbed);
        EXPECT_EQ(router_->busy_count(), 1u);
        EXPECT_EQ(router_->waiting_count(), 0u);
        EXPECT_TRUE(router_->every_keyboard_busy());
        // Tried on a timer: it sends nothing until the other program lets go.
        EXPECT_GT(router_->RetryTimeoutMs(), 0);
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find("grabbed by another program"), std::string::npos);

        router_->Retry();  // still taken: no second warning
        router_->DeviceAppeared("/dev/input/event7");
        EXPECT_TRUE(router_->every_keyboard_busy());
        EXPECT_EQ(warnings_.size(), 1u);

        node->grab_fails = false;  // the other program lets go
        if (by_event) {
            Tap(node, KEY_B);  // the system's: reaches us while nobody grabs
            // While B is down the keyboard cannot be kept, so the grab comes with its release.
            // Both events already went to the system and must not be handled a second time.
            EXPECT_TRUE(calls_.empty());
        } else {
            router_->Retry();
        }
        EXPECT_TRUE(node->grabbed);
        EXPECT_FALSE(router_->every_keyboard_busy());
        // As a timeout for poll, -1 means to wait without limit: no keyboard is left that needs
        // another try.
        EXPECT_EQ(router_->RetryTimeoutMs(), -1);
        Tap(node, KEY_B);
        EXPECT_EQ(calls_.size(), 2u);
    }
}

TEST_F(KeyRouterTest, EveryKeyboardBusyOnlyWhenNoneIsOurs) {
    struct Case {
        const char* name;
        bool first_taken, second_taken, second_held;
        bool every_busy;
    };
    // Busy means that there are keyboards and other programs hold all of them. One that is
    // grabbed, or that merely waits for a key to be released, is enough to make the answer no.
    const Case cases[] = {
        {"both taken", true, true, false, true},
        {"one taken", true, false, false, false},
        {"the second taken", false, true, false, false},
        {"one taken, the other waiting for a key", true, false, true, false},
        {"none taken", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_ = FakeSource();
        auto first = Keyboard("/dev/input/event3");
        auto second = Keyboard("/dev/input/event4");
        first->grab_fails = c.first_taken;
        second->grab_fails = c.second_taken;
        second->held.set(KEY_ENTER, c.second_held);
        Make();
        router_->Start();
        EXPECT_EQ(router_->every_keyboard_busy(), c.every_busy);
        // Unplugging a keyboard that is ours leaves only taken ones.
        if (!c.first_taken && c.second_taken) {
            // The third case alone gets here. Its first keyboard is gone from the source after
            // this, and the conditions below do not unplug it again, which matters because Unplug
            // needs a path that is still there.
            source_.Unplug("/dev/input/event3");
            router_->DeviceRemoved("/dev/input/event3");
            EXPECT_TRUE(router_->every_keyboard_busy());
        }
        // Unplugging the taken ones leaves none: not busy, just no keyboard.
        if (c.first_taken) {
            source_.Unplug("/dev/input/event3");
            router_->DeviceRemoved("/dev/input/event3");
        }
        if (c.second_taken) {
            source_.Unplug("/dev/input/event4");
            router_->DeviceRemoved("/dev/input/event4");
        }
        // With the taken keyboards gone, what is left is a grabbed one, a waiting one or none at
        // all, and none of these counts as busy.
        if (c.first_taken || c.second_taken) {
            EXPECT_FALSE(router_->every_keyboard_busy());
        }
        // The router goes before the next round replaces the source it was built with.
        router_.reset();
    }
}

// A keyboard waiting for its keys to be released that another program grabs
// meanwhile: the release never reaches us, the retry finds out.
TEST_F(KeyRouterTest, KeyboardTakenWhileWaitingForAKeyIsFoundByTheRetry) {
    auto node = Keyboard();
    node->held.set(KEY_ENTER);
    Make();
    router_->Start();
    EXPECT_EQ(router_->waiting_count(), 1u);
    EXPECT_FALSE(router_->every_keyboard_busy());
    // The timer runs for a waiting keyboard too, not just for a busy one; here it is the sole way
    // to notice what happened.
    EXPECT_GT(router_->RetryTimeoutMs(), 0);
    node->grab_fails = true;
    node->held.reset(KEY_ENTER);  // released, but the event went to the other program
    router_->Retry();
    // The retry finds no key held, tries the grab and fails, which moves the keyboard from waiting
    // to busy and gives the one warning.
    EXPECT_TRUE(router_->every_keyboard_busy());
    EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(KeyRouterTest, NodeDeniedUntilUdevSetsItsPermissions) {
    Make();
    router_->Start();
    FakeNode locked;
    locked.open_error = EACCES;
    auto node = source_.Add("/dev/input/event9", locked);
    router_->DeviceAppeared("/dev/input/event9");
    // A new node can appear before its permissions are set. It is counted as denied, and the next
    // notice for the same path tries it again and clears the count.
    EXPECT_EQ(router_->denied_count(), 1u);
    EXPECT_FALSE(node->open);

    node->open_error = 0;
    router_->DeviceAppeared("/dev/input/event9");
    EXPECT_EQ(router_->denied_count(), 0u);
    EXPECT_TRUE(node->grabbed);
}

TEST_F(KeyRouterTest, HookGetsEveryKeyAsScanByteVirtualKeyAndKeyData) {
    auto node = Keyboard();
    Make();
    router_->Start();
    Tap(node, KEY_A);
    Key(node, KEY_LEFTALT, 1);
    Tap(node, KEY_UP);
    Key(node, KEY_LEFTALT, 0);
    Tap(node, KEY_RIGHTCTRL);
    // The Alt flag tells the state after the event: the press of Alt already carries it, the
    // release no longer does. Up, tapped in between, has both the Alt and the extended flag. The
    // right Ctrl shares virtual key 0x11 and scan code 0x1D with the left one and differs by the
    // extended flag.
    const std::vector<HookCall> wanted = {
        {'A', Scan(0x1E) | kDown},
        {'A', Scan(0x1E) | kUp},
        {0x12, Scan(0x38) | 0x20000000 | kDown},
        {0x26, Scan(0x48) | 0x01000000 | 0x20000000 | kDown},  // extended, Alt
        {0x26, Scan(0x48) | 0x01000000 | 0x20000000 | kUp},
        {0x12, Scan(0x38) | kUp},
        {0x11, Scan(0x1D) | 0x01000000 | kDown},
        {0x11, Scan(0x1D) | 0x01000000 | kUp},
    };
    EXPECT_EQ(calls_, wanted);
}

TEST_F(KeyRouterTest, PassedKeysGoOutInOrderAndSwallowedOnesDoNot) {
    auto node = Keyboard();
    texts_[0x1E] = "";  // A: swallowed, types nothing
    Make();
    router_->Start();
    Key(node, KEY_A, 1);
    Key(node, KEY_B, 1);
    Key(node, KEY_B, 0);
    Key(node, KEY_A, 0);
    Key(node, KEY_CALC, 1);  // no scan byte: straight through
    Key(node, KEY_CALC, 0);
    // B goes out at once although A, pressed before it, is still held and swallowed. The
    // calculator key bypasses the hook, so four calls remain, two each for A and B.
    const std::vector<KeyOut> wanted = {{KEY_B, 1}, {KEY_B, 0}, {KEY_CALC, 1}, {KEY_CALC, 0}};
    EXPECT_EQ(keyboard_.out, wanted);
    EXPECT_EQ(calls_.size(), 4u);
}

TEST_F(KeyRouterTest, AutoRepeatReachesTheHookAsKeyDowns) {
    auto node = Keyboard();
    texts_[0x12] = "x";  // E
    Make();
    router_->Start();
    Key(node, KEY_B, 1);
    Key(node, KEY_B, 2);
    Key(node, KEY_B, 0);
    Key(node, KEY_E, 1);
    Key(node, KEY_E, 2);
    Key(node, KEY_E, 2);
    Key(node, KEY_E, 0);
    std::vector<KeyOut> b = {keyboard_.out.begin(), keyboard_.out.begin() + 3};
    EXPECT_EQ(b, (std::vector<KeyOut>{{KEY_B, 1}, {KEY_B, 2}, {KEY_B, 0}}));
    // Calls 0 to 2 are B's press, repeat and release, and 3 to 6 are E's. Index 1 and index 4 are
    // thus the first repeat of each.
    EXPECT_EQ(calls_[1], (HookCall{'B', Scan(0x30) | kRepeat}));
    EXPECT_EQ(calls_[4], (HookCall{'E', Scan(0x12) | kRepeat}));
    // Skips B's three events. One press and two repeats of E type the text three times.
    EXPECT_TRUE(Typed(3) == U"xxx");
}

TEST_F(KeyRouterTest, ReleaseGoesOutEvenWhenTheHookSwallowsIt) {
    auto node = Keyboard();
    Make();
    router_->Start();
    Key(node, KEY_J, 1);  // passed
    swallow_all_ = true;  // the map changed while J is held
    Key(node, KEY_J, 2);
    Key(node, KEY_J, 0);
    // The swallowed repeat is missing, but the release is there. The press went out, and without
    // its release J would stay down for the system and go on repeating.
    EXPECT_EQ(keyboard_.out, (std::vector<KeyOut>{{KEY_J, 1}, {KEY_J, 0}}));
}

TEST_F(KeyRouterTest, RepeatPassedAfterASwallowedPressStartsTheKey) {
    auto node = Keyboard();
    Make();
    router_->Start();
    swallow_all_ = true;
    Key(node, KEY_J, 1);
    swallow_all_ = false;
    Key(node, KEY_J, 2);
    Key(node, KEY_J, 0);
    // The repeat leaves as a press, value 1 and not 2, since the system has not seen this key go
    // down. From then on it counts as passed, and its release follows.
    EXPECT_EQ(keyboard_.out, (std::vector<KeyOut>{{KEY_J, 1}, {KEY_J, 0}}));
}

TEST_F(KeyRouterTest, KeyStateFollowsModifiersAndCapsLock) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> held;
        std::uint16_t level3_key;
        bool shift, control, alt;
    };
    // AltGr reports both Control and Alt, as Windows does. The same right Alt is plain Alt when
    // the layout has no level 3 key.
    const Case cases[] = {
        {"left shift", {KEY_LEFTSHIFT}, 0, true, false, false},
        {"right shift", {KEY_RIGHTSHIFT}, 0, true, false, false},
        {"right ctrl", {KEY_RIGHTCTRL}, 0, false, true, false},
        {"left alt", {KEY_LEFTALT}, 0, false, false, true},
        {"right alt without AltGr", {KEY_RIGHTALT}, 0, false, false, true},
        {"AltGr", {KEY_RIGHTALT}, KEY_RIGHTALT, false, true, true},
        {"shift ctrl alt", {KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_LEFTALT}, 0, true, true, true},
        {"a letter", {KEY_A}, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_ = FakeSource();
        auto node = Keyboard();
        Make(c.level3_key);
        router_->Start();
        for (std::uint16_t code : c.held) Key(node, code, 1);
        // As with GetKeyState on Windows, the high bit means down, which makes the 16-bit value
        // negative. The toggle is in bit 0.
        EXPECT_EQ(router_->KeyState(0x10) < 0, c.shift);
        EXPECT_EQ(router_->KeyState(0x11) < 0, c.control);
        EXPECT_EQ(router_->KeyState(0x12) < 0, c.alt);
        for (std::uint16_t code : c.held) Key(node, code, 0);
        // The three states are joined with OR, so a single bit left in one of them after the
        // releases fails the check.
        EXPECT_EQ(router_->KeyState(0x10) | router_->KeyState(0x11) | router_->KeyState(0x12), 0);
    }
}

TEST_F(KeyRouterTest, CapsLockToggleIsTheSystemsOne) {
    auto node = Keyboard();
    node->caps_lit = true;
    texts_[0x3A] = "";  // first a map that swallows Caps Lock
    Make();
    router_->Start();
    EXPECT_EQ(router_->KeyState(0x14) & 1, 1);  // lit when grabbed
    Tap(node, KEY_CAPSLOCK);                    // swallowed: no change
    EXPECT_EQ(router_->KeyState(0x14) & 1, 1);
    texts_.clear();
    Tap(node, KEY_CAPSLOCK);
    // Nothing in texts_ swallows the key now, so it reaches the system, and the lock that was on
    // when the keyboard was grabbed goes from 1 to 0.
    EXPECT_EQ(router_->KeyState(0x14) & 1, 0);
    keyboard_.lights.push_back({EV_LED, LED_CAPSL, 1});  // another keyboard locked it
    // The system reports lights to the virtual keyboard, the one it knows about. The router takes
    // its toggle from them and passes them on to the grabbed keyboard, which the system cannot
    // reach.
    router_->LightsReadable();
    EXPECT_EQ(router_->KeyState(0x14) & 1, 1);
    EXPECT_TRUE(node->lights[LED_CAPSL]);  // and its light reaches the grabbed one
}

TEST_F(KeyRouterTest, TextArrivesWithoutTheHeldModifiersWhichComeBackForTheNextKey) {
    auto node = Keyboard();
    texts_[0x12] = "Ab1";  // Ctrl+Alt+E in the real maps
    Make();
    router_->Start();
    Key(node, KEY_LEFTCTRL, 1);
    Key(node, KEY_LEFTALT, 1);
    std::size_t before = keyboard_.out.size();
    Tap(node, KEY_E);
    XkbRecorder app(names_);
    app.FeedAll(keyboard_.out);
    EXPECT_TRUE(app.text == U"Ab1");
    EXPECT_EQ(app.shortcuts, 0);
    // Ctrl was released for the text and is not pressed again right after it, although the user
    // still holds it. It stays up until another key needs it.
    EXPECT_FALSE(app.Active(XKB_MOD_NAME_CTRL));
    ASSERT_GT(keyboard_.out.size(), before);

    // Alt is let go first: its release is not sent again, and only Ctrl
    // comes back, just before the next key.
    Key(node, KEY_LEFTALT, 0);
    std::size_t after_text = keyboard_.out.size();
    Key(node, KEY_K, 1);
    std::vector<KeyOut> tail(keyboard_.out.begin() + after_text, keyboard_.out.end());
    EXPECT_EQ(tail, (std::vector<KeyOut>{{KEY_LEFTCTRL, 1}, {KEY_K, 1}}));
    Key(node, KEY_K, 0);
    Key(node, KEY_LEFTCTRL, 0);
    // Ctrl went down again for K, so this release has to go out, or it would be stuck.
    EXPECT_EQ(keyboard_.out.back(), (KeyOut{KEY_LEFTCTRL, 0}));
}

// Keys the user holds (passed on, so down on the virtual keyboard) while a
// mapped key types its text: the text arrives exactly, modifiers still held
// apply to the next key, and once the user lets go nothing is left down.
TEST_F(KeyRouterTest, KeysHeldAcrossATextLeaveItWholeAndNothingStuck) {
    struct Case {
        const char* name;
        const char* layout;
        std::uint16_t level3_key;
        std::vector<std::uint16_t> held;  // pressed in this order
        std::string text;                 // typed by E
        std::uint16_t then;               // tapped afterwards while still held, 0 for none
        std::u32string wanted;            // what the application gets
    };
    // In "shift and a letter the text types", Shift+B gives B, the text arrives as ab without
    // Shift, and Shift applies again to K: BabK. With "bob", the held B has typed one b already,
    // so it must be released before the text can press it again, giving bbob and then k. In the
    // last case AltGr+Q, the text and the second Q each give one @.
    const Case cases[] = {
        {"a letter the text types", "us", 0, {KEY_B}, "abc", 0, U"babc"},
        {"a letter the text types twice", "us", 0, {KEY_B}, "bob", KEY_K, U"bbobk"},
        {"a letter the text does not type", "us", 0, {KEY_J}, "abc", 0, U"jabc"},
        {"shift", "us", 0, {KEY_LEFTSHIFT}, "aBc", KEY_K, U"aBcK"},
        {"shift and a letter the text types",
         "us",
         0,
         {KEY_LEFTSHIFT, KEY_B},
         "ab",
         KEY_K,
         U"BabK"},
        {"caps lock", "us", 0, {KEY_CAPSLOCK}, "aB", KEY_K, U"aBK"},
        {"altgr", "de", KEY_RIGHTALT, {KEY_RIGHTALT}, "@q", KEY_Q, U"@q@"},
        {"altgr and the key of the text's character",
         "de",
         KEY_RIGHTALT,
         {KEY_RIGHTALT, KEY_Q},
         "@",
         KEY_Q,
         U"@@@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_ = FakeSource();
        keyboard_.out.clear();
        names_.layout = c.layout;
        texts_[0x12] = c.text;
        auto node = Keyboard();
        Make(c.level3_key);
        router_->Start();
        for (std::uint16_t code : c.held) Key(node, code, 1);
        Tap(node, KEY_E);
        if (c.then != 0) Tap(node, c.then);
        // Released in the reverse order of pressing, so modifiers, which come first in the lists,
        // are let go last.
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) Key(node, *it, 0);

        XkbRecorder app(names_);
        app.FeedAll(keyboard_.out);
        EXPECT_TRUE(app.text == c.wanted)
            << "got " << std::string(app.text.begin(), app.text.end());
        EXPECT_EQ(app.shortcuts, 0);
        KeyBits down;
        // Follows each key through the raw output. A second press without a release between would
        // be ignored by an application, and a character would be lost. Repeats, value 2, are
        // allowed.
        for (const KeyOut& k : keyboard_.out) {
            EXPECT_FALSE(k.value == 1 && down.test(k.code)) << "key " << k.code << " pressed twice";
            down.set(k.code, k.value != 0);
        }
        EXPECT_TRUE(down.none()) << "a key is left down";
        // Caps Lock is as the user left it: on after one press of their own.
        bool caps = std::count(c.held.begin(), c.held.end(), KEY_CAPSLOCK) == 1;
        // The lock is checked on both sides, in the application's state and in the router's own,
        // because typing text may have to switch it off and on again.
        EXPECT_EQ(app.Active(XKB_MOD_NAME_CAPS), caps);
        EXPECT_EQ(router_->KeyState(0x14) & 1, caps ? 1 : 0);
        router_.reset();
    }
}

TEST_F(KeyRouterTest, ModifiersReleasedBeforeTheNextKeyAreNotTapped) {
    auto node = Keyboard();
    texts_[0x12] = "x";
    Make();
    router_->Start();
    Key(node, KEY_LEFTMETA, 1);
    Tap(node, KEY_E);
    std::size_t after_text = keyboard_.out.size();
    Key(node, KEY_LEFTMETA, 0);
    Tap(node, KEY_K);
    std::vector<KeyOut> tail(keyboard_.out.begin() + after_text, keyboard_.out.end());
    // The output is measured before Meta is let go, so neither a late release nor a press and
    // release of it may appear. Many desktops open a menu when Meta is tapped alone.
    EXPECT_EQ(tail, (std::vector<KeyOut>{{KEY_K, 1}, {KEY_K, 0}}));
}

TEST_F(KeyRouterTest, UnpluggedKeyboardReleasesItsKeys) {
    for (bool by_read : {true, false}) {
        SCOPED_TRACE(by_read ? "read fails with ENODEV" : "node deleted");
        source_ = FakeSource();
        keyboard_.out.clear();
        Make();
        router_->Start();
        // Added after Start(), so the keyboard is found through DeviceAppeared, as one plugged in
        // while the program runs.
        auto node = Keyboard("/dev/input/event12");
        router_->DeviceAppeared("/dev/input/event12");
        ASSERT_TRUE(node->grabbed);
        Key(node, KEY_LEFTSHIFT, 1);
        Key(node, KEY_J, 1);
        source_.Unplug("/dev/input/event12");
        // A keyboard that vanishes is noticed in one of two ways, whichever comes first: its read
        // fails or its node is reported as removed. Either must close the device and release what
        // it held.
        if (by_read)
            router_->DevicesReadable();
        else
            router_->DeviceRemoved("/dev/input/event12");
        EXPECT_FALSE(node->open);
        EXPECT_EQ(router_->grabbed_count(), 0u);
        EXPECT_EQ(router_->KeyState(0x10), 0);
        std::vector<KeyOut> tail(keyboard_.out.end() - 2, keyboard_.out.end());
        // The order of the two releases is left open. Sorted by code, J (36) comes before the left
        // Shift (42).
        std::sort(tail.begin(), tail.end(), [](auto& a, auto& b) { return a.code < b.code; });
        EXPECT_EQ(tail, (std::vector<KeyOut>{{KEY_J, 0}, {KEY_LEFTSHIFT, 0}}));
    }
}

// Events of several keyboards waiting together are handled in the order of
// their time stamps, whichever keyboard comes first in the list.
TEST_F(KeyRouterTest, PendingEventsOfAllKeyboardsAreHandledInTimeOrder) {
    struct Event {
        int keyboard;  // 0 or 1
        std::uint16_t code;
        std::int32_t value;
        std::int64_t time_us;
    };
    struct Case {
        const char* name;
        std::vector<Event> queued;  // per keyboard in time order
        std::vector<HookCall> wanted;
        std::vector<bool> shifted;  // Shift down at each call
    };
    // In the first case, reading one keyboard after the other would handle A at 1004 before the
    // Shift pressed at 1000, and the first call would find Shift up. With equal stamps the first
    // keyboard goes first, with both of its events, and neither keyboard's own order is disturbed.
    const Case cases[] = {
        {"shift on the second keyboard just before a key on the first",
         {{1, KEY_LEFTSHIFT, 1, 1000},
          {0, KEY_A, 1, 1004},
          {0, KEY_A, 0, 1090},
          {1, KEY_LEFTSHIFT, 0, 1200}},
         {{0x10, Scan(0x2A) | kDown},
          {'A', Scan(0x1E) | kDown},
          {'A', Scan(0x1E) | kUp},
          {0x10, Scan(0x2A) | kUp}},
         {true, true, true, false}},
        {"a key on the first keyboard just before shift on the second",
         {{0, KEY_A, 1, 1000}, {1, KEY_LEFTSHIFT, 1, 1003}, {0, KEY_A, 0, 1050}},
         {{'A', Scan(0x1E) | kDown}, {0x10, Scan(0x2A) | kDown}, {'A', Scan(0x1E) | kUp}},
         {false, true, true}},
        {"frames interleaved",
         {{1, KEY_B, 1, 10}, {0, KEY_C, 1, 20}, {1, KEY_B, 0, 30}, {0, KEY_C, 0, 40}},
         {{'B', Scan(0x30) | kDown},
          {'C', Scan(0x2E) | kDown},
          {'B', Scan(0x30) | kUp},
          {'C', Scan(0x2E) | kUp}},
         {false, false, false, false}},
        {"the same time keeps each keyboard's own order",
         {{1, KEY_B, 1, 10}, {0, KEY_C, 1, 10}, {1, KEY_B, 0, 10}, {0, KEY_C, 0, 10}},
         {{'C', Scan(0x2E) | kDown},
          {'C', Scan(0x2E) | kUp},
          {'B', Scan(0x30) | kDown},
          {'B', Scan(0x30) | kUp}},
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_ = FakeSource();
        calls_.clear();
        shifted_.clear();
        std::shared_ptr<FakeNode> nodes[2] = {Keyboard("/dev/input/event3"),
                                              Keyboard("/dev/input/event4")};
        Make();
        router_->Start();
        ASSERT_EQ(router_->grabbed_count(), 2u);
        // Everything is queued before the single DevicesReadable() call below, so the router meets
        // the events of both keyboards together.
        for (const Event& e : c.queued) Queue(nodes[e.keyboard], e.code, e.value, e.time_us);
        router_->DevicesReadable();
        EXPECT_EQ(calls_, c.wanted);
        EXPECT_EQ(shifted_, c.shifted);
    }
}

TEST_F(KeyRouterTest, PanicInTheMiddleOfPendingEventsLeavesTheRestUnhandled) {
    auto first = Keyboard("/dev/input/event3");
    auto second = Keyboard("/dev/input/event4");
    Make();
    router_->Start();
    Queue(first, KEY_BACKSPACE, 1, 10);
    Queue(second, KEY_ESC, 1, 20);
    Queue(first, KEY_ENTER, 1, 30);
    Queue(second, KEY_K, 1, 40);
    Queue(first, KEY_J, 1, 50);
    router_->DevicesReadable();
    EXPECT_EQ(panics_, 1);
    // The sequence is complete with Enter at 30, although its keys came from two keyboards. K at
    // 40 and J at 50 were already queued and are dropped, J even though it waits on the same
    // keyboard as Enter.
    EXPECT_EQ(calls_.size(), 2u);  // Backspace and Escape only
    EXPECT_FALSE(first->open || second->open);
}

TEST_F(KeyRouterTest, KeyHeldOnTwoKeyboardsIsReleasedWithTheLast) {
    auto first = Keyboard("/dev/input/event3");
    auto second = Keyboard("/dev/input/event4");
    Make();
    router_->Start();
    ASSERT_EQ(router_->grabbed_count(), 2u);
    Key(first, KEY_LEFTSHIFT, 1);
    Key(second, KEY_LEFTSHIFT, 1);
    Key(first, KEY_LEFTSHIFT, 0);
    EXPECT_LT(router_->KeyState(0x10), 0);
    // The second keyboard's press adds nothing to the output, and the first release does not
    // either, because the other Shift is still down.
    EXPECT_EQ(keyboard_.out, (std::vector<KeyOut>{{KEY_LEFTSHIFT, 1}}));
    Key(second, KEY_LEFTSHIFT, 0);
    EXPECT_EQ(keyboard_.out.back(), (KeyOut{KEY_LEFTSHIFT, 0}));
}

TEST_F(KeyRouterTest, LostEventsAreMadeUpFromTheKernelsKeyState) {
    auto node = Keyboard();
    Make();
    router_->Start();
    Key(node, KEY_J, 1);
    node->held.reset(KEY_J);  // its release was among the lost events
    // SYN_DROPPED says that the kernel's buffer overflowed. Everything up to the next SYN_REPORT
    // is incomplete and is skipped, and then the keys that are really held are asked for and
    // compared with those known.
    node->queue.push_back({EV_SYN, SYN_DROPPED, 0});
    node->queue.push_back({EV_KEY, KEY_J, 0});  // half a frame, discarded
    node->queue.push_back({EV_SYN, SYN_REPORT, 0});
    router_->DevicesReadable();
    EXPECT_EQ(calls_.back(), (HookCall{'J', Scan(0x24) | kUp}));
    // The press and one made-up release. The one in the discarded half frame must not lead to
    // another call.
    EXPECT_EQ(calls_.size(), 2u);
    EXPECT_EQ(keyboard_.out.back(), (KeyOut{KEY_J, 0}));
}

TEST_F(KeyRouterTest, PanicSequenceReleasesEverythingAndEndsTheProgram) {
    // Three orders, chosen so that each of the keys comes last once; the sequence depends on the
    // keys held together, not on how they were reached.
    const std::uint16_t orders[][3] = {{KEY_BACKSPACE, KEY_ESC, KEY_ENTER},
                                       {KEY_ENTER, KEY_BACKSPACE, KEY_ESC},
                                       {KEY_ESC, KEY_ENTER, KEY_BACKSPACE}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[2]);
        source_ = FakeSource();
        keyboard_.out.clear();
        calls_.clear();
        panics_ = 0;
        auto first = Keyboard("/dev/input/event3");
        auto second = Keyboard("/dev/input/event4");
        Make();
        router_->Start();
        Key(second, KEY_LEFTSHIFT, 1);
        Key(first, order[0], 1);
        Key(first, order[1], 1);
        std::size_t calls = calls_.size();
        // The last key comes from the other keyboard, so held keys have to be counted over all
        // keyboards.
        Key(second, order[2], 1);
        EXPECT_EQ(panics_, 1);
        EXPECT_EQ(calls_.size(), calls);  // the last key is not the hook's
        EXPECT_TRUE(router_->stopped());
        EXPECT_FALSE(first->grabbed || first->open || second->grabbed || second->open);
        XkbRecorder app(names_);
        app.FeedAll(keyboard_.out);
        // Shift and the first two keys had been passed on and must be released exactly once. The
        // key that completed the sequence is not in this list, since it did not go out at all.
        for (std::uint16_t code : {std::uint16_t{KEY_LEFTSHIFT}, order[0], order[1]}) {
            EXPECT_EQ(std::count(keyboard_.out.begin(), keyboard_.out.end(), KeyOut{code, 0}), 1);
        }
    }
}

TEST_F(KeyRouterTest, ThreeOtherKeysHeldTogetherAreNoPanic) {
    auto node = Keyboard();
    Make();
    router_->Start();
    Key(node, KEY_BACKSPACE, 1);
    Key(node, KEY_ESC, 1);
    // The Enter of the number pad has a code of its own and does not complete the sequence.
    Key(node, KEY_KPENTER, 1);
    EXPECT_EQ(panics_, 0);
    EXPECT_FALSE(router_->stopped());
}

TEST_F(KeyRouterTest, StopReleasesEveryKeyAndEveryKeyboard) {
    auto node = Keyboard();
    Make();
    router_->Start();
    Key(node, KEY_RIGHTALT, 1);
    Key(node, KEY_Q, 1);
    router_->Stop();
    EXPECT_FALSE(node->grabbed);
    EXPECT_FALSE(node->open);
    // Released in the reverse order of pressing, so Q is let go while the right Alt is still down.
    EXPECT_EQ(keyboard_.out,
              (std::vector<KeyOut>{{KEY_RIGHTALT, 1}, {KEY_Q, 1}, {KEY_Q, 0}, {KEY_RIGHTALT, 0}}));
    Key(node, KEY_Q, 0);  // nothing happens any more
    EXPECT_EQ(keyboard_.out.size(), 4u);
}

}  // namespace
}  // namespace zelta::hook::evdev
