// The key and map commands on a UTF-8 file: limits count characters (code
// points), whatever their bytes, and texts are written as UTF-8; on a
// Windows-1252 file the same commands count bytes as ever.
#include <gtest/gtest.h>

#include <string>

#include "editor/commands/key_commands.h"
#include "editor/commands/map_commands.h"
#include "tests/commands/library_fixture.h"

namespace zelta::app::testing {
namespace {

// Runs the commands that add an assignment, name a map, make a dead key and import a map on two
// small configurations, one marked UTF-8 and one unmarked and so Windows-1252. Texts are built
// right at a limit and one step past it from characters of known byte length, so that counting
// bytes and counting characters give different answers. Results are checked both in what a command
// returns and in the raw bytes of the file, which Stored reads. Each Open starts again from
// 30_N=x, so a refused command shows as an unchanged x.
constexpr std::uint8_t kA = 30;
constexpr const char* kUtf8Config = "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nWork=\n[Work]\n30_N=x\n";
constexpr const char* kWindows1252Config = "[MAPS]\nWork=\n[Work]\n30_N=x\n";

std::string Times(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
const std::string kCjk = "\xE5\x9C\xB0";        // U+5730, three bytes

class Utf8CommandsTest : public CommandsTest {
  protected:
    // A value as the file holds it, however long (Value reads 255 bytes).
    std::string Stored(const char* key) const {
        // Finds the first line starting with key in any section, so a later section's entry of the
        // same name is not seen. Without a final line break the length overshoots and substr stops
        // at the end of the file.
        const std::string bytes = zelta::testing::ReadFile(file_);
        const std::string start = std::string("\n") + key + "=";
        const std::size_t at = bytes.find(start);
        if (at == std::string::npos) return "<missing>";
        const std::size_t from = at + start.size();
        return bytes.substr(from, bytes.find('\n', from) - from);
    }
};

TEST_F(Utf8CommandsTest, AReplacementTextHolds79Characters) {
    struct Case {
        const char* config;
        std::string text;
        bool stored;
    };
    // 79 emoji are 316 bytes and still fit, since UTF-8 counts code points. The fourth text has
    // five: e, a combining accent, a space, U+017C and the emoji. In Windows-1252 the escaped form
    // counts, so 40 spaces become 80 bytes and are refused.
    const Case cases[] = {
        {kUtf8Config, Times(kEmoji, 79), true},
        {kUtf8Config, Times(kEmoji, 80), false},
        {kUtf8Config, Times(" ", 79), true},  // stored as 158 bytes of "\s"
        {kUtf8Config, "e\xCC\x81 \xC5\xBC" + kEmoji, true},
        {kWindows1252Config, Times("\xE9", 79), true},
        {kWindows1252Config, Times(" ", 40), false},  // 80 bytes once escaped
    };
    for (const Case& c : cases) {
        Open(c.config, "Work");
        const Outcome outcome = AddAssignment(file_, library_, {kA, 0}, c.text.c_str());
        EXPECT_EQ(outcome.message.has_value(), !c.stored) << c.text;
        if (outcome.message) EXPECT_EQ(outcome.message->caption, "Text too long");
        std::string expected = c.text;
        // Builds the stored form, in which "a b" reads "a\sb"; at then moves past the two bytes
        // just put in.
        for (std::size_t at = 0; (at = expected.find(' ', at)) != std::string::npos; at += 2) {
            expected.replace(at, 1, "\\s");
        }
        EXPECT_EQ(Stored("30_N"), c.stored ? expected : "x") << c.text;
    }
}

TEST_F(Utf8CommandsTest, MapNamesHold15Characters) {
    const std::string fifteen = Times(kCjk, 15);
    Open(kUtf8Config, "Work");
    EXPECT_FALSE(RefuseNewMapName(file_, library_, fifteen).Tells());
    EXPECT_TRUE(RefuseNewMapName(file_, library_, fifteen + kCjk).Tells());
    // These are the first two of kCjk's three bytes, so the name is refused for being malformed,
    // not for its length.
    EXPECT_TRUE(RefuseNewMapName(file_, library_, "\xE5\x9C").Tells()) << "cut sequence";
    // The dead-key map "+" and 15.
    const Outcome dead = MakeDeadKey(file_, library_, {kA, 0}, fifteen, Times(kEmoji, 62));
    // The + does not count towards the 15 characters of the name. The stored value comes to 1 + 15
    // + 1 + 62 = 79 characters, just the limit for a replacement text.
    EXPECT_FALSE(dead.message.has_value());
    EXPECT_EQ(Value("MAPS", ("+" + fifteen).c_str()), "");
    EXPECT_EQ(Stored("30_N"), "+" + fifteen + "," + Times(kEmoji, 62));
    // The name offered here has 16 characters after the +, and the offer keeps the first 15.
    EXPECT_EQ(OfferDeadKey(("+" + fifteen + kCjk + ",a").c_str(), TextEncoding::kUtf8),
              (DeadKeyOffer{fifteen, "a"}));

    Open(kWindows1252Config, "Work");
    EXPECT_TRUE(RefuseNewMapName(file_, library_, fifteen).Tells()) << "45 bytes";
    EXPECT_FALSE(RefuseNewMapName(file_, library_, Times("\xE9", 15)).Tells());
}

}  // namespace
}  // namespace zelta::app::testing

namespace zelta::app::testing {
namespace {

// An exchange file of UTF-8 texts into a Windows-1252 configuration file:
// what does not fit is named, what fits comes in converted.
TEST_F(Utf8CommandsTest, ImportFromTheOtherEncoding) {
    const std::string exchange = folder_ / "maps.key";
    zelta::testing::WriteFile(exchange,
                              "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nPol\xC5\x82ski=\nFran\xC3\xA7"
                              "ais=\n"
                              "[Pol\xC5\x82ski]\n30_N=\xC5\xBC\n[Fran\xC3\xA7"
                              "ais]\n30_N=\xC3\xA9\n");
    Open(kWindows1252Config, "Work");
    const std::vector<ImportableMap> maps =
        ImportableMapsShown(exchange, TextEncoding::kWindows1252);
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].shown, "Pol?ski");
    // The literal is split because a hex escape takes in every hex digit that follows, and the a
    // of "ais" is one.
    EXPECT_EQ(maps[1].shown,
              "Fran\xE7"
              "ais");

    // U+0142 has no Windows-1252 byte, so it is shown as a question mark. The refusal must
    // therefore also give the code point, or the user could not tell which character is meant.
    const std::optional<ImportObstacle> misfit =
        FindImportObstacle(file_, exchange, maps[0].listed, maps[0].shown);
    ASSERT_TRUE(misfit.has_value());
    EXPECT_TRUE(misfit->misfit);
    EXPECT_NE(misfit->refusal.text.find("Pol?ski"), std::string::npos) << misfit->refusal.text;
    EXPECT_NE(misfit->refusal.text.find("U+0142"), std::string::npos) << misfit->refusal.text;

    EXPECT_FALSE(FindImportObstacle(file_, exchange, maps[1].listed, maps[1].shown).has_value());
    ImportMap(file_, library_, exchange, maps[1].listed,
              "Fran\xE7"
              "ais");
    // Stored would find only Work's entry, so the imported one is looked for together with its
    // section heading, with C3 A9 converted to the single byte E9.
    EXPECT_EQ(Stored("30_N"), "x") << "the first 30_N is Work's";
    EXPECT_NE(zelta::testing::ReadFile(file_).find("[Fran\xE7"
                                                   "ais]\n30_N=\xE9\n"),
              std::string::npos)
        << zelta::testing::ReadFile(file_);
}

}  // namespace
}  // namespace zelta::app::testing
