// How the X11 typist types a text with more different characters the layout
// lacks than the spare key codes hold at once, and which changes of the
// keyboard mapping must wait for the keys typed before them. Pure; no X
// connection needed. Keysyms are X keysyms as numbers.
//
// - A text is typed in runs, one after the other, in its order. A run holds at
//   most as many different characters that need a spare code as there are
//   places on the spare codes (each code holds two: spare_codes.h); the
//   layout's own characters do not count, and a repeat counts once. Each run
//   is as long as it can be, so a text that fits is one run.
// - Before each run one change of the keyboard mapping binds what the run
//   lacks, taking back places of characters that the run does not need.
// - A client may look a key event up in the keyboard mapping when it handles
//   the event, not when the server sent it (Xlib, GTK and Qt read a changed
//   mapping from the server when they next need it). A change that rebinds a
//   place a key was just typed with therefore waits until clients have
//   handled that key: TypedPlaces says which changes must.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/hook/x11/spare_codes.h"

namespace zelta::hook {

// The keysyms [begin, end) of a text, and the different ones among them that
// need a spare code, in the order of their first use.
struct TextRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<std::uint32_t> spare;
    bool operator==(const TextRun&) const = default;
};

// Whether the layout types the keysym with a key of its own.
using InLayout = std::function<bool(std::uint32_t keysym)>;

// Splits keysyms into runs of at most places different characters that the
// layout lacks. With no place at all the text is one run, whose characters
// the layout lacks are then skipped. An empty text has no run.
std::vector<TextRun> SplitIntoRuns(const std::vector<std::uint32_t>& keysyms,
                                   const InLayout& in_layout, std::size_t places);

// The places of key codes (code, unshifted or with Shift) that keys were
// typed with since the last Clear, and with which keysym.
class TypedPlaces {
  public:
    // REQUIRES: code < 256.
    void Note(unsigned code, bool shifted, std::uint32_t keysym);
    // Whether the change writes another keysym at a place noted: a key typed
    // there would read as the new one in a client that has not handled it yet.
    bool Overwritten(const MappingChange& change) const;
    void Clear();
    bool empty() const { return !any_; }

  private:
    std::array<std::uint32_t, 512> typed_{};  // code * 2 + shifted -> keysym
    bool any_ = false;
};

}  // namespace zelta::hook
