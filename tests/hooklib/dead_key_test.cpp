// The dead key's value split into its follow-up map and default text, as the
// hook reads it (the name at most 16 characters) and as the editor does (the
// name up to the first comma).
#include "hooklib/core/dead_key.h"

#include <gtest/gtest.h>

#include <string>

#include "hooklib/core/maptable.h"

namespace zelta {
namespace {

struct Case {
    const char* name;
    std::string text;
    std::size_t capacity;
    bool dead;
    std::string map;
    std::string default_text;
};

TEST(DeadKeyTest, SplitsNameAndDefault) {
    const Case cases[] = {
        {"name and default", "+acute,'", kNameCapacity, true, "+acute", "'"},
        {"no default", "+acute", kNameCapacity, true, "+acute", ""},
        {"empty default", "+acute,", kNameCapacity, true, "+acute", ""},
        {"default holds commas", "+acute,a,b", kNameCapacity, true, "+acute", "a,b"},
        {"only the plus", "+", kNameCapacity, true, "+", ""},
        {"no name", "+,x", kNameCapacity, true, "+", "x"},
        {"sixteen characters, then the comma", "+abcdefghijklmno,x", kNameCapacity, true,
         "+abcdefghijklmno", "x"},
        // The hook reads no further than 16 characters: the rest, comma and
        // all, is the default text.
        {"longer name, the hook's reading", "+abcdefghijklmnopq,x", kNameCapacity, true,
         "+abcdefghijklmno", "pq,x"},
        {"longer name, the editor's reading", "+abcdefghijklmnopq,x", kWholeName, true,
         "+abcdefghijklmnopq", "x"},
        {"a text", "plain", kNameCapacity, false, "", ""},
        {"a plus inside", "a+b,c", kWholeName, false, "", ""},
        {"empty", "", kWholeName, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeadKeyValue value = ParseDeadKey(c.text.data(), c.text.size(), c.capacity);
        EXPECT_EQ(value.dead, c.dead);
        EXPECT_EQ(std::string(value.map, value.map_length), c.map);
        EXPECT_EQ(std::string(value.default_text, value.default_length), c.default_text);
    }
}

// The hook hands a map string's entry in place: only length bytes are read.
TEST(DeadKeyTest, ReadsOnlyTheLengthGiven) {
    const char entry[] = "+acute,'\x01\x1F\x08+grave,`\x01";
    DeadKeyValue value = ParseDeadKey(entry, 8, kNameCapacity);
    EXPECT_EQ(std::string(value.map, value.map_length), "+acute");
    EXPECT_EQ(std::string(value.default_text, value.default_length), "'");
    value = ParseDeadKey(entry, 4, kNameCapacity);
    EXPECT_EQ(std::string(value.map, value.map_length), "+acu");
    EXPECT_EQ(value.default_length, 0u);
}

}  // namespace
}  // namespace zelta
