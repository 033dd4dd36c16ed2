/*
 * Checks how a text is cut into runs that each fit the places on the spare key codes, and when
 * rewriting those codes disturbs a character already typed. Fixed texts go through SplitIntoRuns
 * with a stated number of places, then random ones also go through SpareCodes, with one Bind per
 * run in text order. That order matters, because a later run may take back the places of an
 * earlier one. The last test stands apart: it notes two typed characters in TypedPlaces and asks
 * whether a mapping change overwrites either.
 */
#include "platform/hook/x11/text_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zelta::hook {
namespace {

// In these texts keysyms below kMissing are the layout's own, the others
// need a spare code.
constexpr std::uint32_t kMissing = 0x1000000;

bool InTestLayout(std::uint32_t keysym) {
    return keysym < kMissing;
}

// count different missing characters, each once: kMissing, kMissing + 1, ...
std::vector<std::uint32_t> Different(unsigned count, unsigned first = 0) {
    // A nonzero first skips characters: Different(1, 38) is the one character that Different(38)
    // lacks, so joining the two needs 39 places.
    std::vector<std::uint32_t> keysyms;
    for (unsigned i = 0; i < count; ++i) keysyms.push_back(kMissing + first + i);
    return keysyms;
}

std::vector<std::uint32_t> Joined(std::vector<std::vector<std::uint32_t>> parts) {
    // Duplicates across the parts are kept, since the cases about repeated characters depend on
    // them.
    std::vector<std::uint32_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// "begin-end:spare" per run, e.g. "0-38:38 38-39:1".
std::string Describe(const std::vector<TextRun>& runs) {
    // Only the number of spare keysyms is shown, not which ones or their order; the test after the
    // table compares those.
    std::string text;
    for (const TextRun& run : runs) {
        if (!text.empty()) text += ' ';
        text += std::to_string(run.begin) + '-' + std::to_string(run.end) + ':' +
                std::to_string(run.spare.size());
    }
    return text;
}

TEST(TextRuns, SplitsWhereThePlacesRunOut) {
    const std::vector<std::uint32_t> layout = {'a', 'b', 'c'};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> keysyms;
        std::size_t places;
        const char* runs;
    };
    // Run ends are exclusive. With the layout's characters mixed in, 3 + 38 + 3 keysyms make 0-44
    // with 38 places used; the 39th missing character opens 44-48 and the last three layout
    // characters follow it there.
    const Case cases[] = {
        {"nothing to type", {}, 38, ""},
        {"the layout's characters only", layout, 38, "0-3:0"},
        {"38 different fill the places", Different(38), 38, "0-38:38"},
        {"39 different: the last one starts a second run", Different(39), 38, "0-38:38 38-39:1"},
        {"79 different: three runs", Different(79), 38, "0-38:38 38-76:38 76-79:3"},
        {"a repeat counts once", Joined({Different(38), Different(10)}), 38, "0-48:38"},
        {"a character of an earlier run needs its place again",
         Joined({Different(39), Different(1)}), 38, "0-38:38 38-40:2"},
        {"the layout's characters go with the run they stand in",
         Joined({layout, Different(38), layout, Different(1, 38), layout}), 38, "0-44:38 44-48:1"},
        {"one place: each new character its own run", Joined({Different(2), layout, Different(1)}),
         1, "0-1:1 1-5:1 5-6:1"},
        {"no place at all: one run, whose missing characters are skipped",
         Joined({layout, Different(3)}), 0, "0-6:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(SplitIntoRuns(c.keysyms, InTestLayout, c.places)), c.runs);
    }
}

TEST(TextRuns, SpareKeysymsAreTheRunsOwnInOrderOfFirstUse) {
    // With two places, kMissing + 2 and kMissing + 1 fill the first run, the second kMissing + 2
    // costs nothing, and kMissing + 3 at index 4 must open another run.
    std::vector<std::uint32_t> text = {kMissing + 2, 'a', kMissing + 1, kMissing + 2, kMissing + 3};
    std::vector<TextRun> runs = SplitIntoRuns(text, InTestLayout, 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (TextRun{0, 4, {kMissing + 2, kMissing + 1}}));
    EXPECT_EQ(runs[1], (TextRun{4, 5, {kMissing + 3}}));
}

// Random texts through the whole plan, as the typist runs it: split, then
// before each run one change of the spare codes. Every character of a run
// has its place when the run is typed, and the text takes no more runs than
// its different characters need.
TEST(TextRuns, EveryRunFindsItsPlacesOnTheSpareCodes) {
    // The fixed seed repeats the same texts every time, so a round number in a failure message can
    // be reproduced.
    std::mt19937 random(1252);
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::size_t codes = random() % 6;
        std::vector<unsigned> empty;
        for (std::size_t i = 0; i < codes; ++i) empty.push_back(200 + static_cast<unsigned>(i));
        SpareCodes spares;
        spares.Reload(empty, [](unsigned, bool) { return 0u; });
        std::vector<std::uint32_t> text;
        std::size_t length = random() % 80;
        unsigned alphabet = 1 + random() % 30;
        for (std::size_t i = 0; i < length; ++i) {
            unsigned pick = random() % alphabet;
            // Every fourth pick is a layout character; the highest, 'a' + 28, is still far below
            // kMissing.
            text.push_back(pick % 4 == 0 ? 'a' + pick : kMissing + pick);
        }
        // Each code holds a plain and a shifted character, so 0 to 5 codes give 0 to 10 places.
        const std::size_t places = 2 * spares.spare().size();
        std::vector<TextRun> runs = SplitIntoRuns(text, InTestLayout, places);
        std::size_t next = 0;
        for (const TextRun& run : runs) {
            EXPECT_EQ(run.begin, next);
            EXPECT_LT(run.begin, run.end);
            next = run.end;
            // With no places the single run still lists its missing characters, so neither this
            // limit nor the bound check below can apply.
            if (places > 0) {
                EXPECT_LE(run.spare.size(), places);
            }
            // Only this run's characters are kept, which leaves places held for earlier runs free
            // to be taken back.
            spares.Bind(run.spare, run.spare);
            for (std::size_t i = run.begin; i < run.end && places > 0; ++i) {
                if (!InTestLayout(text[i])) {
                    EXPECT_TRUE(spares.IsBound(text[i])) << "character " << i << " lost";
                }
            }
        }
        EXPECT_EQ(next, text.size());
        // A run ends only where one more character would not fit.
        for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
            EXPECT_EQ(runs[r].spare.size(), places);
        }
    }
}

TEST(TextRuns, AChangeWaitsOnlyWhenItRewritesAPlaceJustTyped) {
    struct Case {
        const char* name;
        std::vector<SpareKey> change;
        bool overwritten;
    };
    // Typed: 'x' at 200 unshifted, 'y' at 201 with Shift.
    const Case cases[] = {
        {"nothing changes", {}, false},
        {"another code", {{202, 'p', 'q'}}, false},
        {"the typed place keeps its character, its other place changes", {{200, 'x', 'q'}}, false},
        {"the typed place gets another character", {{200, 'p', 0}}, true},
        {"the shifted place gets another character", {{201, 'z', 'p'}}, true},
        {"the shifted character moves down, alone on its code", {{201, 'y', 0}}, false},
        {"the code is left without keysyms", {{200, 0, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypedPlaces typed;
        typed.Note(200, false, 'x');
        typed.Note(201, true, 'y');
        EXPECT_EQ(typed.Overwritten(MappingChange{c.change}), c.overwritten);
        typed.Clear();
        EXPECT_TRUE(typed.empty());
        EXPECT_FALSE(typed.Overwritten(MappingChange{c.change}));
    }
}

}  // namespace
}  // namespace zelta::hook
