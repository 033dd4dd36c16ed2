// UTF-8 configuration files: which files are UTF-8, what their limits count,
// what is not loaded, and what the hook types from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooklib/core/loader.h"
#include "hooklib/core/translate.h"
#include "tests/hooklib/ini_fixture.h"

namespace zelta {
namespace {

// Each note becomes one "issue:section:key" string, so a test compares the whole list at once: a
// missing note, an extra one or a different order all fail.
class Notes final : public LoadObserver {
  public:
    void Note(const LoadNote& note) override {
        seen.push_back(std::string(IssueName(note.issue)) + ":" + note.section + ":" + note.key);
    }
    static const char* IssueName(LoadIssue issue) {
        switch (issue) {
            case LoadIssue::kValueCut:
                return "cut";
            case LoadIssue::kInvalidUtf8:
                return "invalid";
            case LoadIssue::kTargetCut:
                return "target";
            case LoadIssue::kMapFull:
                return "full";
            case LoadIssue::kTextCutAtByte:
                return "byte";
            default:
                // An issue without a name of its own still lands in the list as "other", where it
                // breaks the comparison instead of passing unseen.
                return "other";
        }
    }
    std::vector<std::string> seen;
};

// Types every character the hook posts, as UTF-8, so that tests compare texts.
class TypingPlatform final : public HookPlatform {
  public:
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t) override { return 0; }
    std::uintptr_t GetFocus() override { return 1; }
    void PostChar(std::uintptr_t, char32_t code) override { typed += code; }
    void PostCapture() override {}
    void Yield() override {}
    std::u32string typed;
};

struct Loaded {
    // The body runs after every member is built, so table and notes are ready for LoadMaps
    // although they are declared after ini.
    explicit Loaded(const std::string& text) : ini(text) { LoadMaps(table, ini.Reader(), &notes); }
    ~Loaded() {
        ClearMapTable(table);
        StoreMap(table, 0, nullptr);
    }
    // What a press of scan (no modifiers) types with map number current.
    std::u32string Press(std::uint8_t scan, std::uint8_t map) {
        state.installed = true;
        // With the map unchanged there is no SelectMap between two presses, so scan 40 followed by
        // scan 18 in the dead key test reaches the hook as one unbroken sequence.
        if (table.current != map) SelectMap(state, table, map);
        platform.typed.clear();
        // The low word is a repeat count of 1 and the scan code starts at bit 16: scan 18 gives
        // 0x00120001. Scans must stay below 128 here, because 128 and up would set bit 23 and not
        // the separate extended-key bit 24.
        std::uint32_t data = 1u | (static_cast<std::uint32_t>(scan) << 16);
        TranslateKeystroke(state, table, platform, 0, 0x41, data);
        // Bits 30 and 31 turn the same word into a release, 0xC0120001 for scan 18, so each call
        // is a complete stroke and leaves no key down.
        TranslateKeystroke(state, table, platform, 0, 0x41, data | (3u << 30));
        return platform.typed;
    }
    testing::MemoryIni ini;
    MapTable table;
    Notes notes;
    TranslationState state;
    TypingPlatform platform;
};

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(Utf8Files, TheByteOrderMarkOrTheEncodingKeyMakeAFileUtf8AndNothingElse) {
    // The rows with lower-case names and with blanks around "=" must match, while "UTF8" and
    // "UTF-8x" must not: the whole value is compared, without regard to case.
    struct Case {
        const char* head;
        TextEncoding encoding;
    } cases[] = {
        {"", TextEncoding::kWindows1252},
        {"[ZELTA]\nEncoding=UTF-8\n", TextEncoding::kUtf8},
        {"[zelta]\nencoding = utf-8\n", TextEncoding::kUtf8},
        {"\xEF\xBB\xBF", TextEncoding::kUtf8},
        {"\xEF\xBB\xBF[ZELTA]\nEncoding=Windows-1252\n", TextEncoding::kUtf8},  // the mark wins
        {"[ZELTA]\nEncoding=UTF8\n", TextEncoding::kWindows1252},
        {"[ZELTA]\nEncoding=UTF-8x\n", TextEncoding::kWindows1252},
        {"[Other]\nEncoding=UTF-8\n", TextEncoding::kWindows1252},
        {"[ZELTA]\nEncoding=Windows-1252\n", TextEncoding::kWindows1252},
    };
    for (const Case& c : cases) {
        // Only the head differs between cases. In UTF-8 the bytes C3 A9 join to (0x03 << 6) | 0x29
        // = 0xE9.
        Loaded l(std::string(c.head) + "[MAPS]\nM=\n[M]\n18_N=\xC3\xA9\n");
        EXPECT_EQ(l.table.encoding, c.encoding) << c.head;
        // The same two bytes: one character in UTF-8, two in Windows-1252.
        EXPECT_EQ(l.Press(18, 1), c.encoding == TextEncoding::kUtf8 ? U"\u00e9" : U"\u00c3\u00a9")
            << c.head;
    }
}

TEST(Utf8Files, TextsHoldSeventyNineCharactersWhateverTheirBytes) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
    const std::string escaped = "\\u{1F600}";
    // Scan 16 needs 79 * 4 = 316 bytes and scan 18 needs 79 * 9 = 711, yet both fit, since an
    // escape of nine bytes counts as one character. Scans 17, 19 and 20 go past 79 characters and
    // are cut.
    Loaded l("[ZELTA]\nEncoding=UTF-8\n[MAPS]\nM=\n[M]\n" + ("16_N=" + Repeat(emoji, 79) + "\n") +
             ("17_N=" + Repeat(emoji, 80) + "\n") + ("18_N=" + Repeat(escaped, 79) + "\n") +
             ("19_N=" + Repeat(escaped, 300) + "\n") + ("20_N=" + Repeat("\xC3\xA9", 79) + "x\n"));
    const std::u32string seventy_nine(79, U'\U0001F600');
    EXPECT_EQ(l.Press(16, 1), seventy_nine);
    EXPECT_EQ(l.Press(17, 1), seventy_nine);
    EXPECT_EQ(l.Press(18, 1), seventy_nine);
    EXPECT_EQ(l.Press(19, 1), seventy_nine);
    EXPECT_EQ(l.Press(20, 1), std::u32string(79, U'\u00e9'));
    // Scans 16 and 18 are absent: exactly 79 characters is within the limit and gives no note.
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"cut:M:17_N", "cut:M:19_N", "cut:M:20_N"}));
}

TEST(Utf8Files, AWindows1252FileKeepsItsByteLimits) {
    Loaded l("[MAPS]\nM=\n[M]\n16_N=" + Repeat("\xE9", 80) + "\n17_N=\\u{1F600}\n");
    EXPECT_EQ(l.Press(16, 1), std::u32string(79, U'\u00e9'));
    EXPECT_EQ(l.Press(17, 1), U"\\u{1F600}");
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"cut:M:16_N"}));
}

TEST(Utf8Files, ValuesAndNamesThatAreNotUtf8AreNotLoadedAndTheRestIs) {
    // Each bad sequence decodes to something forbidden: C0 AF is 0x2F in two bytes, ED A0 80 is
    // U+D800, and F4 90 80 80 is 0x110000, one past the last code point.
    Loaded l(
        "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nGood=\nBad\xFF=\nAlso=\n"
        "[Good]\n"
        "16_N=ok\n"
        "17_N=\xC0\xAF\n"          // overlong "/"
        "18_N=\xED\xA0\x80\n"      // a surrogate
        "19_N=cut\xE2\x82\n"       // a sequence cut short
        "20_N=\xF4\x90\x80\x80\n"  // beyond U+10FFFF
        "21_N=also ok\n"
        "[Bad\xFF]\n16_N=x\n[Also]\n16_N=\xCE\xB1\n");
    // The refused name takes no slot, so Also moves up to number 2.
    ASSERT_EQ(l.table.count, 2);
    EXPECT_STREQ(l.table.names[1], "Good");
    EXPECT_STREQ(l.table.names[2], "Also");
    EXPECT_EQ(l.Press(16, 1), U"ok");
    // A bad sequence drops the whole value: scan 19 types nothing, not even its valid start "cut".
    for (std::uint8_t scan : {17, 18, 19, 20}) EXPECT_EQ(l.Press(scan, 1), U"") << int{scan};
    EXPECT_EQ(l.Press(21, 1), U"also ok");
    EXPECT_EQ(l.Press(16, 2), U"\u03b1");
    // The bad map name is noted once, under MAPS; its own section [Bad\xFF] adds no note.
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"invalid:MAPS:Bad\xFF", "invalid:Good:17_N",
                                                      "invalid:Good:18_N", "invalid:Good:19_N",
                                                      "invalid:Good:20_N"}));
}

TEST(Utf8Files, NamesOfFifteenCharactersSelectAndTakeDeadKeys) {
    // Three characters and twelve more, three bytes each: 15 characters in 45 bytes, so a limit
    // counted in bytes would show up here.
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" + Repeat("\xE5\xAD\x97", 12);
    const std::string dead = "+" + name;  // "+" and 15 CJK characters: 46 bytes
    // The maps are numbered in the order of [MAPS]: Start is 1, the long name 2 and the dead key's
    // map 3. The target of 3_N has 17 characters, of which 16 are kept.
    Loaded l("[ZELTA]\nEncoding=UTF-8\n[MAPS]\nStart=\n" + name + "=\n" + dead +
             "=\n"
             "[Selectors]\n2_N=" +
             name + "\n3_N=" + name + "\xE5\xAD\x97\xE5\xAD\x97\n" + "[Start]\n40_N=" + dead +
             ",\xC2\xB4\xE2\x86\x92\n" + "[" + name + "]\n18_N=\xCE\xB5\n" + "[" + dead +
             "]\n18_N=\xC3\xA9\n");
    ASSERT_EQ(l.table.count, 3);
    // A selector names the map by its 15 characters; a longer target is cut
    // to 16 characters, which names no map.
    l.Press(2, 1);
    EXPECT_EQ(l.table.current, 2);
    EXPECT_EQ(l.Press(18, 2), U"\u03b5");
    l.Press(3, 2);
    EXPECT_EQ(l.table.current, 0);
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"target:Selectors:3_N"}));

    // The dead key's follow-up map, then its default text for a key the map lacks.
    EXPECT_EQ(l.Press(40, 1), U"");
    // Start has no entry for scan 18 and map 2 would give U+03B5, so this text can come only from
    // the dead key's map.
    EXPECT_EQ(l.Press(18, 1), U"\u00e9");
    l.Press(40, 1);
    EXPECT_EQ(l.Press(19, 1), U"\u00b4\u2192");
}

// A map holds as many characters in UTF-8 as bytes in Windows-1252.
TEST(Utf8Files, AMapHoldsAsManyCharactersInEitherEncoding) {
    std::string utf8 = "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nM=\n[M]\n";
    std::string windows1252 = "[MAPS]\nM=\n[M]\n";
    // Each file asks for 60 * 60 = 3600 characters, which is 10800 bytes in UTF-8 and 3600 in
    // Windows-1252.
    for (int scan = 1; scan <= 60; ++scan) {
        utf8 += std::to_string(scan) + "_N=" + Repeat("\xE2\x82\xAC", 60) + "\n";  // U+20AC
        windows1252 += std::to_string(scan) + "_N=" + Repeat("\x80", 60) + "\n";
    }
    Loaded a(utf8);
    Loaded b(windows1252);
    EXPECT_EQ(a.notes.seen, b.notes.seen);
    // Without a note neither map would have reached a limit, and the comparison would say nothing
    // about how much a map holds.
    ASSERT_FALSE(a.notes.seen.empty());
    for (std::uint8_t scan = 1; scan <= 60; ++scan) {
        EXPECT_EQ(a.Press(scan, 1), b.Press(scan, 1)) << int{scan};
    }
}

TEST(Utf8Files, Windows1252TextsTypeTheirUnicodeCharacters) {
    Loaded l("[MAPS]\nM=\n[M]\n18_N=\x80\x81\x9F\xE9\n");
    // 0x80 and 0x9F map to characters beyond Latin-1, 0xE9 keeps its number, and 0x81, which
    // Windows-1252 leaves unassigned, comes through as U+0081.
    EXPECT_EQ(l.Press(18, 1), U"\u20ac\u0081\u0178\u00e9");
}

}  // namespace
}  // namespace zelta

namespace zelta {
namespace {

// What a backend may bind ahead of time: the current map's characters
// first, each once, no controls, no more than asked for.
TEST(Utf8Files, TheTypedCharactersComeCurrentMapFirst) {
    Loaded l(
        "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nA=\nB=\n"
        "[A]\n16_N=\xCE\xB1\xCE\xB2\n17_N=\xCE\xB1\\009\xF0\x9F\x98\x80\n"
        "[B]\n16_N=\xD0\x96\xC2\x85x\n");
    char32_t chars[8] = {};
    l.table.current = 2;
    // Map 2 gives U+0416 and x, without the control U+0085 between them; map 1 then adds alpha,
    // beta and the emoji. The second alpha and the control \009 are left out, which makes five.
    ASSERT_EQ(CollectTypedChars(l.table, chars, 8), 5u);
    EXPECT_EQ(std::u32string(chars, 5), U"\u0416x\u03b1\u03b2\U0001F600");
    EXPECT_EQ(CollectTypedChars(l.table, chars, 2), 2u);
    EXPECT_EQ(std::u32string(chars, 2), U"\u0416x");

    Loaded windows1252("[MAPS]\nA=\n[A]\n16_N=\xE9\n");
    // A Windows-1252 table yields no characters at all, even though scan 16 types one.
    EXPECT_EQ(CollectTypedChars(windows1252.table, chars, 8), 0u);
}

}  // namespace
}  // namespace zelta
