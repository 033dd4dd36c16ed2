#include "platform/hook/x11/key_fate.h"

#include <gtest/gtest.h>

namespace zelta::hook {
namespace {

constexpr KeyFate kNone = KeyFate::kNone, kSwallowed = KeyFate::kSwallowed,
                  kPassed = KeyFate::kPassed;
constexpr KeyPhase kPress = KeyPhase::kPress, kRepeat = KeyPhase::kRepeat,
                   kRelease = KeyPhase::kRelease;
constexpr KeyOutput kNothing = KeyOutput::kNothing, kSendPress = KeyOutput::kPress,
                    kSendRelease = KeyOutput::kRelease;

TEST(KeyFate, EveryFatePhaseAndAnswer) {
    struct Case {
        KeyFate fate;
        KeyPhase phase;
        bool swallowed;
        bool reaches_hook;
        KeyStep step;
    };
    const Case cases[] = {
        // A press decides afresh, whatever came before.
        {kNone, kPress, false, true, {kPassed, kSendPress}},
        {kNone, kPress, true, true, {kSwallowed, kNothing}},
        {kSwallowed, kPress, false, true, {kPassed, kSendPress}},
        {kSwallowed, kPress, true, true, {kSwallowed, kNothing}},
        {kPassed, kPress, false, true, {kPassed, kSendPress}},
        {kPassed, kPress, true, true, {kSwallowed, kNothing}},
        // A repeat keeps its press's fate; without a press seen it decides.
        {kNone, kRepeat, false, true, {kPassed, kSendPress}},
        {kNone, kRepeat, true, true, {kSwallowed, kNothing}},
        {kSwallowed, kRepeat, false, true, {kSwallowed, kNothing}},
        {kSwallowed, kRepeat, true, true, {kSwallowed, kNothing}},
        {kPassed, kRepeat, false, false, {kPassed, kNothing}},
        {kPassed, kRepeat, true, false, {kPassed, kNothing}},
        // A release follows its press, whatever the hook says now.
        {kNone, kRelease, false, true, {kNone, kSendRelease}},
        {kNone, kRelease, true, true, {kNone, kSendRelease}},
        {kSwallowed, kRelease, false, true, {kNone, kNothing}},
        {kSwallowed, kRelease, true, true, {kNone, kNothing}},
        {kPassed, kRelease, false, true, {kNone, kSendRelease}},
        {kPassed, kRelease, true, true, {kNone, kSendRelease}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fate " << int(c.fate) << " phase " << int(c.phase)
                                        << " swallowed " << c.swallowed);
        EXPECT_EQ(ReachesHook(c.fate, c.phase), c.reaches_hook);
        KeyStep step = Settle(c.fate, c.phase, c.swallowed);
        EXPECT_EQ(step.fate, c.step.fate);
        EXPECT_EQ(step.output, c.step.output);
    }
}

TEST(KeyFate, PhysicalReleasePastTheGrabs) {
    struct Case {
        KeyFate fate;
        KeyStep step;
    };
    const Case cases[] = {
        {kNone, {kNone, kSendRelease}},
        {kPassed, {kNone, kSendRelease}},
        // Its release comes through the grab, which must still see it swallowed.
        {kSwallowed, {kSwallowed, kNothing}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettlePhysicalRelease(c.fate), c.step) << "fate " << int(c.fate);
    }
}

// Two keys held at once: each keeps its own fate, and a release leaves the
// key ready for a fresh decision.
TEST(KeyFates, EachKeyFollowsItsOwnPress) {
    KeyFates fates;
    constexpr std::uint8_t a = 38, b = 56;
    EXPECT_EQ(fates.Settle(a, kPress, true), kNothing);
    EXPECT_EQ(fates.Settle(b, kPress, false), kSendPress);
    EXPECT_FALSE(fates.ReachesHook(b, kRepeat));
    EXPECT_TRUE(fates.ReachesHook(a, kRepeat));
    EXPECT_EQ(fates.Settle(a, kRepeat, false), kNothing);
    EXPECT_EQ(fates.SettlePhysicalRelease(a), kNothing);
    EXPECT_EQ(fates.Settle(a, kRelease, false), kNothing);
    EXPECT_EQ(fates.fate(a), kNone);
    EXPECT_EQ(fates.fate(b), kPassed);
    EXPECT_EQ(fates.SettlePhysicalRelease(b), kSendRelease);
    EXPECT_EQ(fates.fate(b), kNone);
    EXPECT_EQ(fates.Settle(a, kPress, false), kSendPress);
    fates.Clear();
    EXPECT_EQ(fates.fate(a), kNone);
}

}  // namespace
}  // namespace zelta::hook

namespace zelta::hook {
namespace {

using HoldClock = KeyboardHolds::Clock;

// One step of a keyboard's hold: an event, or time passing.
struct HoldCase {
    const char* what;
    int device;
    std::uint8_t keycode;
    KeyPhase phase;
    unsigned long serial;
    int ms;  // time of the event since the start
    HoldStep step;
    bool held_after;
};

TEST(KeyboardHolds, TakenAtAGrabbedPressEndedAfterTheLastReleaseLingers) {
    constexpr KeyPhase kPress = KeyPhase::kPress, kRepeat = KeyPhase::kRepeat,
                       kRelease = KeyPhase::kRelease;
    const HoldStep kTake{true, true}, kThawOnly{false, true}, kNothing{};
    const HoldCase cases[] = {
        {"a grabbed press freezes: take, thaw", 7, 39, kPress, 10, 0, kTake, true},
        {"a key pressed in the hold", 7, 42, kPress, 11, 1, kNothing, true},
        {"its repeat", 7, 42, kRepeat, 12, 2, kNothing, true},
        {"the first key up, the other still down", 7, 39, kRelease, 13, 3, kNothing, true},
        {"another keyboard's grabbed press", 9, 30, kPress, 14, 4, kTake, true},
        {"the last key up: the hold lingers", 7, 42, kRelease, 15, 5, kNothing, true},
    };
    KeyboardHolds holds;
    auto start = HoldClock::time_point{} + std::chrono::hours(1);
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto now = start + std::chrono::milliseconds(c.ms);
        EXPECT_EQ(holds.OnKey(c.device, c.keycode, c.phase, c.serial, now), c.step);
        EXPECT_EQ(holds.held(c.device), c.held_after);
        EXPECT_EQ(holds.Due(now), 0);
    }
    // Keyboard 7 is due kLinger after its last release; 9 still holds a key.
    auto last = start + std::chrono::milliseconds(5);
    EXPECT_EQ(holds.NextEnd(), last + KeyboardHolds::kLinger);
    EXPECT_EQ(holds.Due(last + KeyboardHolds::kLinger - std::chrono::milliseconds(1)), 0);
    EXPECT_EQ(holds.Due(last + KeyboardHolds::kLinger), 7);
    holds.Ended(7, 20);
    EXPECT_FALSE(holds.held(7));
    EXPECT_EQ(holds.Due(last + std::chrono::hours(1)), 0);
    EXPECT_EQ(holds.NextEnd(), HoldClock::time_point::max());
    EXPECT_TRUE(holds.held(9));

    // Sent through the hold before the server ended it: the keyboard is not
    // frozen, but a press takes it again.
    auto later = last + std::chrono::seconds(1);
    EXPECT_EQ(holds.OnKey(7, 50, kRelease, 19, later), kNothing);
    EXPECT_EQ(holds.OnKey(7, 50, kPress, 19, later), (HoldStep{true, false}));
    EXPECT_TRUE(holds.held(7));
    // A press during the linger keeps the hold.
    EXPECT_EQ(holds.OnKey(7, 50, kRelease, 21, later), kNothing);
    EXPECT_EQ(holds.OnKey(7, 51, kPress, 22, later + std::chrono::milliseconds(10)), kNothing);
    EXPECT_EQ(holds.Due(later + std::chrono::seconds(1)), 0);
    // After the end, the passive grabs freeze again: a release only thaws.
    EXPECT_EQ(holds.OnKey(7, 51, kRelease, 23, later), kNothing);
    holds.Ended(7, 30);
    EXPECT_EQ(holds.OnKey(7, 51, kRelease, 30, later), kThawOnly);
    EXPECT_FALSE(holds.held(7));
    holds.Forget(9);
    EXPECT_FALSE(holds.held(9));
}

TEST(KeyboardHolds, MoreKeyboardsThanRoomOnlyThaw) {
    KeyboardHolds holds;
    auto now = HoldClock::time_point{} + std::chrono::hours(1);
    for (int device = 2; device < 10; ++device)
        EXPECT_EQ(holds.OnKey(device, 38, KeyPhase::kPress, 1, now), (HoldStep{true, true}));
    EXPECT_EQ(holds.OnKey(10, 38, KeyPhase::kPress, 1, now), (HoldStep{false, true}));
    EXPECT_FALSE(holds.held(10));
}

}  // namespace
}  // namespace zelta::hook
