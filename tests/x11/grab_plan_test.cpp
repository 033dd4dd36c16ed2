#include "platform/hook/x11/grab_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelta::hook {
namespace {

constexpr unsigned kShift = 1, kLock = 2, kCtrl = 4, kMod1 = 8, kMod2 = 16, kMod3 = 32, kMod5 = 128;

// The masks of Xorg's default evdev keymap: Alt on Mod1, Num Lock on Mod2,
// AltGr (ISO_Level3_Shift) on Mod5, no Scroll Lock modifier.
ModifierMasks DefaultMasks() {
    ModifierMasks masks;
    masks.alt = kMod1;
    masks.num_lock = kMod2;
    masks.level3 = kMod5;
    return masks;
}

TEST(GrabStates, EveryStateWithItsLockVariants) {
    struct Case {
        unsigned index;
        std::vector<unsigned> states;
    };
    const Case cases[] = {
        {0, {0, kMod2}},
        {1, {kShift, kLock, kShift | kLock, kShift | kMod2, kLock | kMod2, kShift | kLock | kMod2}},
        {2, {kCtrl, kCtrl | kMod2}},
        {4, {kMod1, kMod1 | kMod2}},
        {6,
         {kCtrl | kMod1, kMod5, kMod5 | kCtrl, kMod5 | kMod1, kMod5 | kCtrl | kMod1,
          kCtrl | kMod1 | kMod2, kMod5 | kMod2, kMod5 | kCtrl | kMod2, kMod5 | kMod1 | kMod2,
          kMod5 | kCtrl | kMod1 | kMod2}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned> expected = c.states;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(GrabStates(c.index, DefaultMasks()), expected) << "index " << c.index;
    }
}

TEST(GrabStates, EachStateReadsBackAsItsIndex) {
    ModifierMasks masks = DefaultMasks();
    masks.scroll_lock = kMod3;
    for (unsigned index = 0; index < 8; ++index) {
        std::vector<unsigned> states = GrabStates(index, masks);
        EXPECT_FALSE(states.empty()) << index;
        for (unsigned state : states) {
            EXPECT_EQ(ReadModifiers(state, masks).index(), index) << "state " << state;
        }
        // Every state with the same Shift, Ctrl, Alt and locks in one of the
        // 256 X states is in the list: nothing the hook would see as this
        // index is left ungrabbed, except with modifiers the hook ignores.
        for (unsigned state = 0; state < 256; ++state) {
            if (state & 64) continue;  // Super (Mod4) is left to the desktop
            if (ReadModifiers(state, masks).index() != index) continue;
            bool listed = std::binary_search(states.begin(), states.end(), state);
            EXPECT_TRUE(listed) << "index " << index << " state " << state;
        }
    }
}

TEST(GrabStates, WithoutAltGrOrAlt) {
    ModifierMasks masks;  // no Alt, no AltGr, no locks besides Caps Lock
    EXPECT_TRUE(GrabStates(4, masks).empty());
    EXPECT_TRUE(GrabStates(6, masks).empty());
    EXPECT_EQ(GrabStates(2, masks), std::vector<unsigned>{kCtrl});
}

TEST(ReadModifiers, AltGrCountsAsCtrlAndAlt) {
    ModifierMasks masks = DefaultMasks();
    HookModifiers mods = ReadModifiers(kMod5, masks);
    EXPECT_TRUE(mods.control);
    EXPECT_TRUE(mods.alt);
    EXPECT_FALSE(mods.shift);
    EXPECT_EQ(ReadModifiers(kLock | kShift, masks).index(), 1u);
    EXPECT_TRUE(ReadModifiers(kLock, masks).caps_lock);
    EXPECT_EQ(ReadModifiers(kMod2 | 64, masks).index(), 0u);
}

TEST(PlanGrabs, OnlyTheListedCombinations) {
    GrabSet grabs;
    grabs.combos[30] = 1u << 1;                // 30_S
    grabs.combos[18] = (1u << 0) | (1u << 6);  // 18_N, 18_CA
    grabs.combos[200] = 1u << 0;               // cursor up
    grabs.combos[28] = 1u << 0;                // Return: the hook always passes it
    grabs.combos[42] = 1u << 0;                // left Shift: likewise
    std::vector<KeyGrab> plan = PlanGrabs(grabs, DefaultMasks());
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].keycode, 18 + 8);
    EXPECT_EQ(plan[0].states.size(), 2u + 10u);
    EXPECT_EQ(plan[1].keycode, 30 + 8);
    EXPECT_EQ(plan[1].scan, 30);
    EXPECT_EQ(plan[1].states, GrabStates(1, DefaultMasks()));
    EXPECT_EQ(plan[2].keycode, 103 + 8);  // KEY_UP
    for (const KeyGrab& grab : plan) {
        EXPECT_FALSE(grab.any_modifier);
        ASSERT_EQ(grab.state_index.size(), grab.states.size());
    }
    EXPECT_EQ(plan[0].state_index.front(), 0u);
    EXPECT_EQ(plan[0].state_index.back(), 6u);
}

TEST(PlanGrabs, ModesDecide) {
    GrabSet grabs;
    grabs.combos[30] = 1;
    grabs.silent = true;
    EXPECT_TRUE(PlanGrabs(grabs, DefaultMasks()).empty());

    grabs.all_keys = true;  // capture mode wins over silent mode
    std::vector<KeyGrab> plan = PlanGrabs(grabs, DefaultMasks());
    EXPECT_GT(plan.size(), 90u);
    for (const KeyGrab& grab : plan) {
        EXPECT_TRUE(grab.any_modifier);
        EXPECT_NE(grab.scan, 28);   // Return
        EXPECT_NE(grab.scan, 29);   // Ctrl
        EXPECT_NE(grab.scan, 42);   // Shift
        EXPECT_NE(grab.scan, 56);   // Alt
        EXPECT_NE(grab.scan, 184);  // right Alt
    }
}

}  // namespace
}  // namespace zelta::hook
