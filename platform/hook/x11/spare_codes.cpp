/*
 * Keeps a map from position (code * 2, plus 1 with Shift) to the keysym bound there, and works out
 * which codes a mapping change must write. Reload first drops bindings the server no longer shows
 * and rebuilds the sorted list of codes that Bind draws from. Bind and ReleaseAll alter the map
 * before they pass the touched codes to Change, which reads the final contents of each code back
 * out of it.
 */
#include "platform/hook/x11/spare_codes.h"

#include <algorithm>

namespace zelta::hook {

void SpareCodes::Reload(const std::vector<unsigned>& empty_codes, const ShownAt& shown) {
    for (auto it = bound_.begin(); it != bound_.end();) {
        bool still = shown(it->first / 2, it->first % 2 != 0) == it->second;
        it = still ? std::next(it) : bound_.erase(it);
    }
    spare_ = empty_codes;
    // Bound codes show keysyms, so the caller does not count them as empty; without this their
    // second position would be lost. A code with both positions bound comes twice, hence unique,
    // which needs the sort.
    for (const auto& entry : bound_) spare_.push_back(entry.first / 2);
    std::sort(spare_.begin(), spare_.end());
    spare_.erase(std::unique(spare_.begin(), spare_.end()), spare_.end());
}

bool SpareCodes::FreeCell(unsigned& cell) const {
    // With spare codes 200 and 201 and nothing bound, the cells come out as 402, 400, 403, 401.
    for (bool shifted : {false, true}) {
        for (auto code = spare_.rbegin(); code != spare_.rend(); ++code) {
            if (bound_.count(Cell(*code, shifted))) continue;
            cell = Cell(*code, shifted);
            return true;
        }
    }
    return false;
}

bool SpareCodes::CellToTakeBack(const std::vector<std::uint32_t>& keep, unsigned& cell) const {
    for (const auto& [candidate, keysym] : bound_) {
        if (std::find(keep.begin(), keep.end(), keysym) != keep.end()) continue;
        cell = candidate;
        return true;
    }
    return false;
}

MappingChange SpareCodes::Bind(const std::vector<std::uint32_t>& keysyms,
                               const std::vector<std::uint32_t>& keep) {
    std::vector<unsigned> changed;
    for (std::uint32_t keysym : keysyms) {
        if (IsBound(keysym)) continue;
        unsigned cell = 0;
        // keep should include the keysyms being bound, or a later one could take back the cell an
        // earlier one has just received.
        if (!FreeCell(cell) && !CellToTakeBack(keep, cell)) break;
        bound_[cell] = keysym;
        changed.push_back(cell / 2);
    }
    return Change(std::move(changed));
}

MappingChange SpareCodes::ReleaseAll() {
    std::vector<unsigned> codes;
    for (const auto& entry : bound_) codes.push_back(entry.first / 2);
    bound_.clear();
    return Change(std::move(codes));
}

MappingChange SpareCodes::Change(std::vector<unsigned> codes) {
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    MappingChange change;
    for (unsigned code : codes) {
        // A character alone on its code moves to the unshifted position.
        auto shifted = bound_.find(Cell(code, true));
        if (shifted != bound_.end() && !bound_.count(Cell(code, false))) {
            // Inserting into a std::map leaves its iterators valid, so shifted can still be read
            // and erased afterwards.
            bound_[Cell(code, false)] = shifted->second;
            bound_.erase(shifted);
        }
        // After ReleaseAll the map is empty, so both values are 0 and the code is written without
        // keysyms.
        change.keys.push_back({code, BoundAt(code, false), BoundAt(code, true)});
    }
    return change;
}

std::uint32_t SpareCodes::BoundAt(unsigned code, bool shifted) const {
    auto it = bound_.find(Cell(code, shifted));
    return it == bound_.end() ? 0 : it->second;
}

bool SpareCodes::IsBound(std::uint32_t keysym) const {
    for (const auto& entry : bound_) {
        if (entry.second == keysym) return true;
    }
    return false;
}

std::vector<std::uint32_t> SpareCodes::BoundKeysyms() const {
    std::vector<std::uint32_t> keysyms;
    for (const auto& entry : bound_) keysyms.push_back(entry.second);
    return keysyms;
}

}  // namespace zelta::hook
