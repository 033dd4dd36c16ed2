#include "platform/hook/x11/spare_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace zelta::hook {
namespace {

// Characters by letter, so that a change reads "200=a/b 201=c": code, then
// the plain and the shifted character ('-' for none).
std::string Describe(const MappingChange& change) {
    std::string text;
    for (const SpareKey& key : change.keys) {
        if (!text.empty()) text += ' ';
        text += std::to_string(key.code) + '=';
        text += key.plain != 0 ? static_cast<char>(key.plain) : '-';
        if (key.shifted != 0) text += std::string("/") + static_cast<char>(key.shifted);
    }
    return text;
}

std::vector<std::uint32_t> Keysyms(const std::string& letters) {
    return {letters.begin(), letters.end()};
}

// What a server shows: nothing but what the test wrote.
struct Server {
    std::map<std::pair<unsigned, bool>, std::uint32_t> shown;
    void Write(const MappingChange& change) {
        for (const SpareKey& key : change.keys) {
            shown[{key.code, false}] = key.plain;
            shown[{key.code, true}] = key.shifted;
        }
    }
    SpareCodes::ShownAt At() const {
        return [this](unsigned code, bool shifted) {
            auto it = shown.find({code, shifted});
            return it == shown.end() ? 0u : it->second;
        };
    }
};

TEST(SpareCodes, BindsFromTheTopReusesAndTakesBack) {
    struct Step {
        std::string keysyms;  // to bind
        std::string keep;     // the text's characters, which must stay
        std::string change;   // what the one change writes
    };
    struct Case {
        const char* name;
        std::vector<unsigned> spare;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"highest codes first, unshifted before shifted",
         {100, 201, 202},
         {{"abcd", "abcd", "100=c 201=b 202=a/d"}}},
        {"a character bound before is reused, only new ones change",
         {201, 202},
         {{"a", "a", "202=a"}, {"ab", "ab", "201=b"}, {"ba", "ba", ""}}},
        {"the same character twice takes one position", {201, 202}, {{"aa", "a", "202=a"}}},
        {"when full, a position the text does not need is taken back, lowest first",
         {202},
         {{"ab", "ab", "202=a/b"}, {"c", "bc", "202=c/b"}, {"d", "bd", "202=d/b"}}},
        {"when every position is needed, the rest stays unbound",
         {202},
         {{"abc", "abc", "202=a/b"}}},
        {"no spare code, no change", {}, {{"ab", "ab", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpareCodes spares;
        spares.Reload(c.spare, [](unsigned, bool) { return 0u; });
        for (const Step& step : c.steps) {
            MappingChange change = spares.Bind(Keysyms(step.keysyms), Keysyms(step.keep));
            EXPECT_EQ(Describe(change), step.change) << "binding " << step.keysyms;
        }
    }
}

// One XKB request spans the first to the last changed code.
TEST(SpareCodes, OneChangeSpansItsCodes) {
    SpareCodes spares;
    spares.Reload({150, 180, 255}, [](unsigned, bool) { return 0u; });
    MappingChange change = spares.Bind(Keysyms("abc"), Keysyms("abc"));
    EXPECT_EQ(Describe(change), "150=c 180=b 255=a");
    EXPECT_EQ(change.first(), 150u);
    EXPECT_EQ(change.count(), 106u);
    // Alone on its code, a character is the same with Shift.
    EXPECT_EQ(change.keys[0].level2(), std::uint32_t{'c'});
}

TEST(SpareCodes, ReleaseAllClearsEveryBoundCode) {
    SpareCodes spares;
    spares.Reload({201, 202, 203}, [](unsigned, bool) { return 0u; });
    spares.Bind(Keysyms("abcd"), Keysyms("abcd"));
    EXPECT_EQ(Describe(spares.ReleaseAll()), "201=- 202=- 203=-");
    EXPECT_TRUE(spares.BoundKeysyms().empty());
    EXPECT_TRUE(spares.ReleaseAll().empty());
}

// A new layout: what the server still shows stays bound and its code spare;
// what it overwrote is forgotten, and its code is spare only if empty now.
TEST(SpareCodes, ReloadKeepsWhatTheServerStillShows) {
    Server server;
    SpareCodes spares;
    spares.Reload({200, 201, 202}, server.At());
    server.Write(spares.Bind(Keysyms("abcd"), Keysyms("abcd")));  // 202=a/d 201=b 200=c
    server.shown[{201, false}] = 'x';  // the new layout puts a key at 201
    server.shown[{201, true}] = 'X';
    spares.Reload({100}, server.At());
    EXPECT_EQ(spares.spare(), (std::vector<unsigned>{100, 200, 202}));
    EXPECT_TRUE(spares.IsBound('a'));
    EXPECT_FALSE(spares.IsBound('b'));
    EXPECT_TRUE(spares.IsBound('c'));
    EXPECT_TRUE(spares.IsBound('d'));
    EXPECT_EQ(Describe(spares.Bind(Keysyms("b"), Keysyms("b"))), "100=b");
}

}  // namespace
}  // namespace zelta::hook
