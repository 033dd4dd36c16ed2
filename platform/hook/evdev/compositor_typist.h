// A way of typing any character that goes past the uinput keyboard: the
// compositor's own virtual keyboard, or its clipboard and a paste
// (platform/hook/wayland/), behind a small interface so that the typer's
// choice of path runs against a fake in tests.
//
// The order of what arrives rests on one promise of every implementation:
// Type() sends no key before a round trip with the compositor has ended,
// and returns only when the compositor has handled every key it sent. A
// wlroots compositor serves each turn of its event loop every descriptor
// that was readable, in the order they became readable, and answers a
// client only after that turn; a key written to the uinput keyboard before
// the call made the compositor's input readable before our request came,
// so it is handled first. A key written after the call comes after the
// text in any case.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <span>
#include <string>

#include "platform/hook/evdev/paste_keys.h"

namespace zelta::hook::evdev {

class CompositorTypist {
  public:
    enum class Outcome {
        kTyped,    // every character that types something arrived
        kNotSent,  // nothing was sent: the typist is not (or no longer) usable
        kCut,      // the compositor was lost meanwhile; some characters may be missing
    };

    virtual ~CompositorTypist() = default;

    // Whether Type() can be tried now.
    virtual bool ready() const = 0;
    // Why it is not ready, for a person; empty when it is.
    virtual std::string error() const = 0;
    // Types text as a whole (controls as TextTyper types them). After kCut
    // the typist stays unusable; after kNotSent it is unusable too unless
    // ready() still holds (the clipboard's owner did not hand it over in
    // time: only this text goes another way).
    virtual Outcome Type(std::span<const char32_t> text) = 0;
    // For the compositor's virtual keyboard, which types with the user's
    // keymap: whether that keymap lacks a character of text, and the paste
    // keystroke struck with it (true when the compositor handled it). Other
    // paths lack nothing and strike nothing.
    virtual bool Lacks(std::span<const char32_t>) { return false; }
    virtual bool StrikePaste(PasteKeys) { return false; }
    // For poll(); -1 when there is nothing to wait on. Dispatch() reads what
    // came (the user's keymap changed) when it is readable.
    virtual int fd() const = 0;
    virtual void Dispatch() = 0;
};

}  // namespace zelta::hook::evdev
