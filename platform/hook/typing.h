// Typing a text into the focused window without the hook (zelta-cli type):
// what each keyboard's typing entry reports. The entries are beside their
// backends (x11/type_text.h, evdev/type_text.h); backends/backends.h picks
// one by the keyboard's name.
//
// Thread safety: a typing entry runs on the caller's thread, with
// connections and devices of its own that it closes before it returns.
#pragma once

#include <string>
#include <vector>

namespace zelta::hook {

struct TypingReport {
    // Nothing could be typed: no way to reach the focused window, or it was
    // lost while typing (the text may be cut). message says why.
    bool failed = false;
    // The characters that typed nothing (controls without a key, characters
    // no path could type), each once, in the order of the text.
    std::vector<char32_t> untyped;
    // For a person, a line each: which way the text went when it is not the
    // first choice, and why; empty when there is nothing to say.
    std::string message;

    void Note(const std::string& line) { message += line + "\n"; }
    void Untyped(char32_t character) {
        for (char32_t known : untyped) {
            if (known == character) return;
        }
        untyped.push_back(character);
    }
};

}  // namespace zelta::hook
