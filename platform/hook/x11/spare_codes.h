// Which spare key codes hold which characters for the X11 typist, and what
// one change of the keyboard mapping must write. Pure; no X connection
// needed. Keysyms are X keysyms as numbers, 0 for none (NoSymbol).
//
// - Spare are the key codes the layout leaves without keysyms, and those that
//   still hold a character bound here.
// - Each spare code holds two characters, the second typed with Shift. The
//   unshifted positions of every spare code are filled before any shifted
//   one, highest codes first: the one XKB request that binds them also writes
//   the keys between them, as the core keyboard has them, to every keyboard
//   device, and up there those are multimedia keys, the same in every layout,
//   not the block with AltGr (a second keyboard may have a layout of its own).
// - A character stays bound across texts until a change of layout overwrites
//   its code or the codes run out: then a position whose character the text
//   at hand does not need is taken back, the lowest first.
// - A character alone on its code sits at the unshifted position and is the
//   same with Shift, so that a held Shift cannot change it.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace zelta::hook {

// One spare code as a change of the keyboard mapping leaves it.
struct SpareKey {
    unsigned code = 0;
    std::uint32_t plain = 0;    // 0: the code is left without keysyms
    std::uint32_t shifted = 0;  // 0: nothing bound with Shift
    // What the second level shows: the shifted character, or the plain one
    // alone.
    std::uint32_t level2() const { return shifted != 0 ? shifted : plain; }
    bool operator==(const SpareKey&) const = default;
};

// The codes one change of the keyboard mapping writes, sorted, each once.
// Through XKB it is one request over the span first()..first()+count()-1,
// the keys between the changed codes written back unchanged.
struct MappingChange {
    std::vector<SpareKey> keys;

    bool empty() const { return keys.empty(); }
    unsigned first() const { return keys.front().code; }
    unsigned count() const { return keys.back().code - keys.front().code + 1; }
};

class SpareCodes {
  public:
    // What the server shows at a code's unshifted or shifted position.
    using ShownAt = std::function<std::uint32_t(unsigned code, bool shifted)>;

    // After reading the keyboard mapping: a character stays bound where the
    // server still shows it (a new layout replaces every key). empty_codes
    // are the codes without any keysym, in any order.
    void Reload(const std::vector<unsigned>& empty_codes, const ShownAt& shown);
    // Binds each keysym not bound yet to a free position, or takes back a
    // position whose character is not in keep. Keysyms that find no position
    // stay unbound. Returns the change to write; empty when nothing changed.
    MappingChange Bind(const std::vector<std::uint32_t>& keysyms,
                       const std::vector<std::uint32_t>& keep);
    // Unbinds everything; returns the change that leaves every code this
    // allocator bound without keysyms.
    MappingChange ReleaseAll();

    bool IsBound(std::uint32_t keysym) const;
    std::vector<std::uint32_t> BoundKeysyms() const;
    // The spare codes, ascending.
    const std::vector<unsigned>& spare() const { return spare_; }

  private:
    // A position on a spare code: the code, unshifted or with Shift.
    static unsigned Cell(unsigned code, bool shifted) { return code * 2 + (shifted ? 1 : 0); }
    bool FreeCell(unsigned& cell) const;
    bool CellToTakeBack(const std::vector<std::uint32_t>& keep, unsigned& cell) const;
    std::uint32_t BoundAt(unsigned code, bool shifted) const;
    MappingChange Change(std::vector<unsigned> codes);

    std::vector<unsigned> spare_;
    std::map<unsigned, std::uint32_t> bound_;  // Cell() -> keysym bound there
};

}  // namespace zelta::hook
