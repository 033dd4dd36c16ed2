/*
 * Cuts a keysym sequence into consecutive runs in one greedy pass, and records the keysym last
 * typed at each position so that a mapping change can be compared with it.
 */
#include "platform/hook/x11/text_runs.h"

#include <algorithm>

namespace zelta::hook {

std::vector<TextRun> SplitIntoRuns(const std::vector<std::uint32_t>& keysyms,
                                   const InLayout& in_layout, std::size_t places) {
    std::vector<TextRun> runs;
    if (keysyms.empty()) return runs;
    runs.push_back(TextRun{0, 0, {}});
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        std::uint32_t keysym = keysyms[i];
        TextRun* run = &runs.back();
        bool needs_place = !in_layout(keysym) && std::find(run->spare.begin(), run->spare.end(),
                                                           keysym) == run->spare.end();
        // With two places and a, b, c lacking, the text a b a c gives the runs [0, 3) and [3, 4).
        // With no places the test never holds, so one run takes everything.
        if (needs_place && places > 0 && run->spare.size() == places) {
            runs.push_back(TextRun{i, i, {}});
            run = &runs.back();
        }
        if (needs_place) run->spare.push_back(keysym);
        run->end = i + 1;
    }
    return runs;
}

void TypedPlaces::Note(unsigned code, bool shifted, std::uint32_t keysym) {
    typed_[code * 2 + (shifted ? 1 : 0)] = keysym;
    any_ = true;
}

bool TypedPlaces::Overwritten(const MappingChange& change) const {
    if (!any_) return false;
    for (const SpareKey& key : change.keys) {
        if (key.code >= 256) continue;
        std::uint32_t plain = typed_[key.code * 2];
        std::uint32_t shifted = typed_[key.code * 2 + 1];
        if (plain != 0 && plain != key.plain) return true;
        // Compared with level2, so a shifted character that moves to the unshifted position, alone
        // on its code, still reads the same and does not count as overwritten.
        if (shifted != 0 && shifted != key.level2()) return true;
    }
    return false;
}

void TypedPlaces::Clear() {
    if (any_) typed_.fill(0);
    any_ = false;
}

}  // namespace zelta::hook
