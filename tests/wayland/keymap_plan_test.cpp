// The plan for typing on a virtual keyboard: which keysym each code point
// types, and that the strokes of every batch, decoded through the batch's own
// keymap as a client decodes them, give back the text.
#include "platform/hook/wayland/keymap_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace zelta::hook::wayland {
namespace {

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;

// Holds one xkb context for each test, made with the fixture and released in TearDown, and helpers
// that compile keymaps in it.
class KeymapPlanTest : public ::testing::Test {
  protected:
    void TearDown() override { xkb_context_unref(context_); }

    KeymapPtr Layout(const char* layout) {
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        return KeymapPtr(xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    KeymapPtr Compile(const std::string& text) {
        return KeymapPtr(xkb_keymap_new_from_string(
            context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    // What the batches type into a client that decodes each stroke through
    // its batch's keymap with no modifier held.
    std::u32string Typed(const KeymapPlanner& planner, const std::vector<Batch>& batches) {
        // Each batch gets a fresh keymap and state, because the same key code may stand for
        // different characters in different batches.
        std::u32string typed;
        for (const Batch& batch : batches) {
            KeymapPtr keymap = Compile(planner.KeymapText(batch));
            EXPECT_NE(keymap, nullptr) << planner.KeymapText(batch);
            if (!keymap) return typed;
            xkb_state* state = xkb_state_new(keymap.get());
            for (xkb_keycode_t code : batch.strokes) {
                EXPECT_LE(code, 255u);
                // No key press is fed to the state, so each code is read at its unmodified level.
                // A key without a character gives 0, which lands in the result and makes the
                // comparison fail.
                typed += static_cast<char32_t>(xkb_state_key_get_utf32(state, code));
            }
            xkb_state_unref(state);
        }
        return typed;
    }

    xkb_context* context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
};

TEST(KeysymOf, ControlsTypeTheirKeysAndOthersNothing) {
    // Both line ends map to Return. Other control codes, DEL, 0x80 to 0x9F, surrogates and values
    // past 0x10FFFF give no keysym, and 0xA0 is the first to type again. Characters without a
    // keysym of their own get 0x1000000 plus the code point: 0x1F600 becomes 0x101F600.
    const struct {
        char32_t code;
        xkb_keysym_t keysym;
    } cases[] = {
        {U'a', XKB_KEY_a},          {U' ', XKB_KEY_space},        {0x08, XKB_KEY_BackSpace},
        {0x09, XKB_KEY_Tab},        {0x0A, XKB_KEY_Return},       {0x0D, XKB_KEY_Return},
        {0x1B, XKB_KEY_Escape},     {0x00, XKB_KEY_NoSymbol},     {0x07, XKB_KEY_NoSymbol},
        {0x0B, XKB_KEY_NoSymbol},   {0x7F, XKB_KEY_NoSymbol},     {0x81, XKB_KEY_NoSymbol},
        {0x9F, XKB_KEY_NoSymbol},   {0xA0, XKB_KEY_nobreakspace}, {0xE9, XKB_KEY_eacute},
        {0x20AC, XKB_KEY_EuroSign}, {0x0301, 0x1000301},          {0x1F600, 0x101F600},
        {0xFDD0, 0x100FDD0},        {0xFFFE, 0x100FFFE},          {0x10FFFF, 0x110FFFF},
        {0xD800, XKB_KEY_NoSymbol}, {0xDFFF, XKB_KEY_NoSymbol},   {0x110000, XKB_KEY_NoSymbol},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeysymOf(c.code), c.keysym) << std::hex << static_cast<unsigned>(c.code);
    }
}

TEST_F(KeymapPlanTest, EveryBatchTypesItsTextThroughItsKeymap) {
    // The typed text differs from the input in two cases: a line feed comes back as a carriage
    // return, since both use Return, and code points without a keysym are dropped, which leaves
    // "xy" in the last row. As strokes are decoded without modifiers, capitals, and the "1" that
    // the French layout has behind Shift, must also come out of a plain key.
    const struct {
        const char* layout;
        std::u32string text;
        std::u32string typed;
    } cases[] = {
        {"us", U"abc", U"abc"},
        {"us", U"é", U"é"},
        {"de", U"öß", U"öß"},
        {"us", U"Ελληνικά Кириллица", U"Ελληνικά Кириллица"},
        {"us", U"漢字かな한글", U"漢字かな한글"},
        {"us", U"😀🎉\U0010FFFF", U"😀🎉\U0010FFFF"},
        {"us", U"e\u0301a\u0308", U"e\u0301a\u0308"},
        {"us", U"ABC Zł", U"ABC Zł"},
        {"fr", U"a1&é", U"a1&é"},
        {"us", U"a\tb\nc\rd\x1b\b", U"a\tb\rc\rd\x1b\b"},
        {"us", U"\x01x\x7f\x85y\xD800", U"xy"},
    };
    for (const auto& c : cases) {
        KeymapPtr keymap = Layout(c.layout);
        ASSERT_NE(keymap, nullptr);
        KeymapPlanner planner(keymap.get());
        const std::vector<Batch> batches = planner.Plan(c.text);
        EXPECT_EQ(batches.size(), 1u) << c.layout;
        EXPECT_EQ(Typed(planner, batches), c.typed) << c.layout;
    }
}

TEST_F(KeymapPlanTest, CharactersOfTheLayoutUseItsKeysAndNoneIsAdded) {
    KeymapPtr keymap = Layout("de");
    KeymapPlanner planner(keymap.get());
    const std::vector<Batch> batches = planner.Plan(U"zöü\t");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_TRUE(batches[0].additions.empty());
    // AD06 is the key right of T, which holds z on the German layout and y on the US one, so this
    // also shows that the given layout is used and not a default.
    EXPECT_EQ(batches[0].strokes.front(), xkb_keymap_key_by_name(keymap.get(), "AD06"));
}

TEST_F(KeymapPlanTest, ACharacterThatComesAgainUsesTheSameSpareKey) {
    KeymapPtr keymap = Layout("us");
    KeymapPlanner planner(keymap.get());
    const std::vector<Batch> batches = planner.Plan(U"éaéé");
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].additions.size(), 1u);
    // Strokes 0 and 2 are the first two é, with the a between them, so the key is reused even when
    // the repeats aren't adjacent.
    EXPECT_EQ(batches[0].strokes[0], batches[0].strokes[2]);
    EXPECT_EQ(batches[0].strokes[0], batches[0].additions[0].key.code);
}

TEST_F(KeymapPlanTest, SpareKeysAreEmptyCodesUpTo255) {
    KeymapPtr keymap = Layout("us");
    KeymapPlanner planner(keymap.get());
    std::u32string text;
    // These are 400 different ideographs that the US layout lacks, more than the 248 codes from 8
    // to 255, so they can't all fit into one batch.
    for (char32_t c = 0x4E00; c < 0x4E00 + 400; ++c) text += c;
    const std::vector<Batch> batches = planner.Plan(text);
    ASSERT_GT(planner.spare_count(), 10u);
    std::set<xkb_keycode_t> codes;
    for (const KeyAddition& addition : batches[0].additions) {
        EXPECT_GE(addition.key.code, 8u);
        EXPECT_LE(addition.key.code, 255u);
        // No layouts for a code means that the user's keymap has nothing on it, so an addition
        // can't take the place of one of the user's keys.
        EXPECT_EQ(xkb_keymap_num_layouts_for_key(keymap.get(), addition.key.code), 0u);
        // The insertion reports false for a code already seen, so no two additions share a key.
        EXPECT_TRUE(codes.insert(addition.key.code).second);
    }
}

TEST_F(KeymapPlanTest, ARunLongerThanTheSpareKeysTakesSeveralBatches) {
    KeymapPtr keymap = Layout("us");
    KeymapPlanner planner(keymap.get());
    std::u32string text;
    // With n spare keys this makes 2n + 1 new characters: for n = 20, 41 of them, split 20, 20 and
    // 1. The a after each is on the layout and takes no spare key, so it doesn't change the count.
    for (char32_t c = 0x4E00; c < 0x4E00 + 2 * planner.spare_count() + 1; ++c) {
        text += c;
        text += U'a';
    }
    // The third batch has one addition so far, so the repeated character fits there and the count
    // stays at 3.
    text += U'\x4E00';  // again, in a later batch, on a key of its own there
    const std::vector<Batch> batches = planner.Plan(text);
    ASSERT_EQ(batches.size(), 3u);
    for (const Batch& batch : batches) EXPECT_LE(batch.additions.size(), planner.spare_count());
    EXPECT_EQ(Typed(planner, batches), text);
}

// Covers both an empty text and one whose code points all lack a keysym; neither may produce a
// batch without strokes.
TEST_F(KeymapPlanTest, NothingToTypeIsNoBatch) {
    KeymapPtr keymap = Layout("us");
    KeymapPlanner planner(keymap.get());
    EXPECT_TRUE(planner.Plan(U"").empty());
    EXPECT_TRUE(planner.Plan(U"\x01\x02\x7f\x90").empty());
}

TEST_F(KeymapPlanTest, WithoutAdditionsTheKeymapIsTheUsersAsWritten) {
    KeymapPtr keymap = Layout("de");
    KeymapPlanner planner(keymap.get());
    char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    // Compares the whole text, so even a change in formatting would fail here.
    EXPECT_EQ(planner.KeymapText(Batch{}), text);
    // The string from xkbcommon belongs to the caller.
    std::free(text);
}

}  // namespace
}  // namespace zelta::hook::wayland
