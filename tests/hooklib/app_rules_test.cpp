/*
 * Checks how a window's names are matched to a keyboard map, from single patterns up to a loaded
 * rule list. The first two tests cover the pattern language: whether a pattern matches a text, and
 * whether an earlier pattern leaves a later one nothing to match. The last one loads maps and then
 * rules from an INI text in memory and looks windows up in the result. The maps have to be loaded
 * first, because a rule's map name is resolved against the table.
 */
#include "hooklib/core/app_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooklib/core/loader.h"
#include "tests/hooklib/ini_fixture.h"

namespace zelta {
namespace {

// A star also takes an empty run, "?" takes exactly one character, and a dot stands for itself.
// Letter case is ignored.
TEST(MatchPattern, WildcardsAndLetterCase) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"firefox", "firefox", true},
        {"firefox", "Firefox", true},
        {"FIREFOX", "firefox-esr", false},
        {"firefox*", "firefox-esr", true},
        {"*term*", "xterm", true},
        {"*term*", "gnome-terminal-server", true},
        {"*term*", "kitty", false},
        {"?term", "xterm", true},
        {"?term", "term", false},
        {"org.gnome.*", "org.gnome.TextEditor", true},
        {"org.gnome.*", "org_gnome_TextEditor", false},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**x", "x", true},
        {"\xC3\xA9?", "\xC3\xA9\xE2\x82\xAC", true},  // "?" takes one whole character
        {"?", "\xE2\x82\xAC", true},
        {"??", "\xE2\x82\xAC", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchPattern(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
    }
    // A missing name matches nothing, not even "*", whereas an empty one does.
    EXPECT_FALSE(MatchPattern("*", nullptr));
}

// "?term" covers "xterm" but not "*term", which also matches plain "term".
TEST(PatternCovers, AnEarlierPatternShadowsWhatItAlwaysMatches) {
    struct Case {
        const char* earlier;
        const char* later;
        bool covers;
    } cases[] = {
        {"*", "anything*", true},        {"*term*", "xterm", true}, {"*term*", "*terminal*", true},
        {"*terminal*", "*term*", false}, {"xterm", "XTERM", true},  {"xterm", "xterm*", false},
        {"?term", "xterm", true},        {"?term", "*term", false}, {"x?erm", "x?erm", true},
        {"xterm", "x?erm", false},       {"a*", "a?b", true},       {"firefox", "chromium", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PatternCovers(c.earlier, c.later), c.covers) << c.earlier << " / " << c.later;
    }
}

TEST(LoadAppRules, KeepsRulesInOrderResolvedAgainstTheMaps) {
    testing::MemoryIni ini(
        "[MAPS]\nGreek=\nSymbols=\n"
        "[Applications]\n"
        "firefox=<off>\n"
        "org.gnome.TextEditor=greek\n"
        "nowhere=Missing\n"
        "*term*=Symbols\n"
        "*=\n");
    MapTable table;
    LoadMaps(table, ini.Reader());
    AppRules rules;
    LoadAppRules(rules, table, ini.Reader());
    // Five lines give three rules: "nowhere" names a map that does not exist, and "*" has no
    // value.
    ASSERT_EQ(rules.count, 3u);
    EXPECT_STREQ(rules.rules[0].pattern, "firefox");
    EXPECT_EQ(rules.rules[0].map, 0);
    EXPECT_EQ(rules.rules[1].map, 1);
    EXPECT_STREQ(rules.rules[2].pattern, "*term*");
    EXPECT_EQ(rules.rules[2].map, 2);
    // The position counts dropped lines too: "*term*" is the third rule kept but the fourth line,
    // so 3 from zero.
    EXPECT_EQ(rules.rules[2].position, 3);

    struct Case {
        const char* instance;
        const char* class_name;
        int rule;  // -1: none
    } cases[] = {
        {"Navigator", "firefox", 0},
        {"org.gnome.TextEditor", nullptr, 1},
        {"xterm", "XTerm", 2},
        {"FIREFOX", "XTerm", 0},  // the first rule that matches either name
        {"kitty", "kitty", -1},
        {nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        const AppRule* rule = MatchAppRule(rules, c.instance, c.class_name);
        // Turns the returned pointer into an index into the rule array, with -1 for no match.
        EXPECT_EQ(rule == nullptr ? -1 : static_cast<int>(rule - rules.rules), c.rule)
            << (c.instance ? c.instance : "(null)");
    }
    ClearAppRules(rules);
    EXPECT_EQ(rules.count, 0u);
    ClearMapTable(table);
    StoreMap(table, 0, nullptr);
}

}  // namespace
}  // namespace zelta
