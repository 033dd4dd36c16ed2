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
