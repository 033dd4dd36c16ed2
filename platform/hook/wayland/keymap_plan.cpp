#include "platform/hook/wayland/keymap_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zelta::hook::wayland {
namespace {

// X programs (through XWayland) see key codes up to 255 only.
constexpr xkb_keycode_t kLowestCode = 8;
constexpr xkb_keycode_t kHighestCode = 255;

bool IsScalarValue(char32_t code) {
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// Where a section of the text xkbcommon writes closes: its "};" at the start
// of a line; npos when there is no such section.
std::size_t SectionEnd(const std::string& text, const char* section) {
    const std::size_t start = text.find(section);
    if (start == std::string::npos) return std::string::npos;
    const std::size_t end = text.find("\n};", start);
    return end == std::string::npos ? end : end + 1;
}

// A key name of four characters at most, as X's keymap compiler wants.
std::string NameFor(xkb_keycode_t code) {
    char name[8];
    std::snprintf(name, sizeof name, "Z%03u", static_cast<unsigned>(code));
    return name;
}

std::string KeysymName(xkb_keysym_t keysym) {
    char name[64];
    xkb_keysym_get_name(keysym, name, sizeof name);
    return name;
}

}  // namespace

xkb_keysym_t KeysymOf(char32_t code) {
    switch (code) {
        case 0x08:
            return XKB_KEY_BackSpace;
        case 0x09:
            return XKB_KEY_Tab;
        case 0x0A:
        case 0x0D:
            return XKB_KEY_Return;
        case 0x1B:
            return XKB_KEY_Escape;
        default:
            break;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || !IsScalarValue(code)) {
        return XKB_KEY_NoSymbol;
    }
    const xkb_keysym_t keysym = xkb_utf32_to_keysym(code);
    // xkbcommon has no keysym for the noncharacters (U+FDD0, U+FFFE, ...);
    // their Unicode keysyms still decode to them.
    return keysym != XKB_KEY_NoSymbol ? keysym : 0x1000000 + code;
}

KeymapPlanner::KeymapPlanner(xkb_keymap* keymap) {
    std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    if (text) text_ = text.get();
    keycodes_end_ = SectionEnd(text_, "xkb_keycodes");
    symbols_end_ = SectionEnd(text_, "xkb_symbols");
    FindFirstLevelKeys(keymap);
    if (keycodes_end_ != std::string::npos && symbols_end_ != std::string::npos &&
        keycodes_end_ < symbols_end_) {
        FindSpareKeys(keymap);
    }
}

void KeymapPlanner::FindFirstLevelKeys(xkb_keymap* keymap) {
    const xkb_keycode_t highest = std::min(xkb_keymap_max_keycode(keymap), kHighestCode);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= highest; ++code) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) != 1) continue;
        first_level_.emplace(syms[0], code);  // the lowest code wins
    }
}

void KeymapPlanner::FindSpareKeys(xkb_keymap* keymap) {
    const xkb_keycode_t lowest = std::max(xkb_keymap_min_keycode(keymap), kLowestCode);
    const xkb_keycode_t highest = std::min(xkb_keymap_max_keycode(keymap), kHighestCode);
    for (xkb_keycode_t code = lowest; code <= highest; ++code) {
        if (xkb_keymap_num_layouts_for_key(keymap, code) != 0) continue;
        SpareKey spare{code, {}, false};
        if (const char* name = xkb_keymap_key_get_name(keymap, code)) {
            spare.name = name;
            spare.defined = true;
        } else {
            spare.name = NameFor(code);
            if (xkb_keymap_key_by_name(keymap, spare.name.c_str()) != XKB_KEYCODE_INVALID) {
                continue;
            }
        }
        spares_.push_back(std::move(spare));
    }
}

std::vector<Batch> KeymapPlanner::Plan(std::span<const char32_t> text) const {
    std::vector<Batch> batches;
    Batch batch;
    std::unordered_map<xkb_keysym_t, xkb_keycode_t> added;
    for (char32_t code : text) {
        const xkb_keysym_t keysym = KeysymOf(code);
        if (keysym == XKB_KEY_NoSymbol) continue;
        if (auto found = first_level_.find(keysym); found != first_level_.end()) {
            batch.strokes.push_back(found->second);
            continue;
        }
        if (spares_.empty()) continue;
        auto key = added.find(keysym);
        if (key == added.end()) {
            if (batch.additions.size() == spares_.size()) {
                batches.push_back(std::move(batch));
                batch = Batch{};
                added.clear();
            }
            const SpareKey& spare = spares_[batch.additions.size()];
            batch.additions.push_back({spare, keysym});
            key = added.emplace(keysym, spare.code).first;
        }
        batch.strokes.push_back(key->second);
    }
    if (!batch.strokes.empty()) batches.push_back(std::move(batch));
    return batches;
}

std::string KeymapPlanner::KeymapText(const Batch& batch) const {
    if (batch.additions.empty()) return text_;
    std::string names;
    std::string keys;
    for (const KeyAddition& addition : batch.additions) {
        if (!addition.key.defined) {
            names += "\t<" + addition.key.name + "> = " + std::to_string(addition.key.code) + ";\n";
        }
        keys += "\tkey <" + addition.key.name + "> { [ " + KeysymName(addition.keysym) + " ] };\n";
    }
    std::string text = text_;
    text.insert(symbols_end_, keys);  // the later position first
    text.insert(keycodes_end_, names);
    return text;
}

}  // namespace zelta::hook::wayland
