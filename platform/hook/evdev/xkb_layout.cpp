/*
 * Builds a table from characters to keystrokes by asking xkbcommon what each key gives with and
 * without Shift and the level-3 key. ParseKeyboardDefaults reads layout names from shell-style
 * assignments; Layout::Create compiles names into a keymap and fills the table once. Find is then
 * a plain lookup, and the xkbcommon objects are released when Create returns.
 */
#include "platform/hook/evdev/xkb_layout.h"

#include <sstream>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

namespace zelta::hook::evdev {

namespace {

// xkb key codes are evdev codes + 8.
constexpr xkb_keycode_t kXkbOffset = 8;

struct ContextDeleter {
    void operator()(xkb_context* p) const { xkb_context_unref(p); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* p) const { xkb_keymap_unref(p); }
};
struct StateDeleter {
    void operator()(xkb_state* p) const { xkb_state_unref(p); }
};

// These keys stay out of the stroke table: what many of them type depends on Num Lock, which a
// Stroke does not record.
bool IsKeypad(std::uint16_t code) {
    switch (code) {
        case KEY_KPASTERISK:
        case KEY_KP7:
        case KEY_KP8:
        case KEY_KP9:
        case KEY_KPMINUS:
        case KEY_KP4:
        case KEY_KP5:
        case KEY_KP6:
        case KEY_KPPLUS:
        case KEY_KP1:
        case KEY_KP2:
        case KEY_KP3:
        case KEY_KP0:
        case KEY_KPDOT:
        case KEY_KPENTER:
        case KEY_KPSLASH:
        case KEY_KPEQUAL:
        case KEY_KPPLUSMINUS:
        case KEY_KPCOMMA:
        case KEY_KPLEFTPAREN:
        case KEY_KPRIGHTPAREN:
        case KEY_KPJPCOMMA:
            return true;
        default:
            return false;
    }
}

bool KeyHasSym(xkb_keymap* keymap, std::uint16_t code, xkb_keysym_t wanted) {
    const xkb_keysym_t* syms = nullptr;
    int n = xkb_keymap_key_get_syms_by_level(keymap, code + kXkbOffset, 0, 0, &syms);
    for (int i = 0; i < n; ++i) {
        if (syms[i] == wanted) return true;
    }
    return false;
}

std::uint16_t FindLevel3Key(xkb_keymap* keymap) {
    // Right Alt (code 100) is asked first; the search by rising code would prefer Caps Lock (58)
    // where both are level-3 keys. The result 0 means the layout has none.
    if (KeyHasSym(keymap, KEY_RIGHTALT, XKB_KEY_ISO_Level3_Shift)) return KEY_RIGHTALT;
    // Code 84 is the keymap's virtual <LVL3> key, which no keyboard has.
    for (std::uint16_t code = 1; code < KEY_MICMUTE; ++code) {
        if (code != 84 && KeyHasSym(keymap, code, XKB_KEY_ISO_Level3_Shift)) return code;
    }
    return 0;
}

// Line ends and trailing spaces go first, so that the closing quote is the last character. Only a
// matching pair is removed: "de" becomes de, while "de without its closing quote stays as it is.
std::string Unquote(std::string value) {
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A null name makes xkbcommon take its default. The pointer refers to the string's own memory, so
// text must live until the keymap is compiled.
const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

LayoutNames ParseKeyboardDefaults(std::string_view text) {
    LayoutNames names;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // For the line export XKBLAYOUT="de,us" the key starts after the seven characters of
        // "export " and the value becomes de,us. A later line for the same key replaces an earlier
        // one.
        if (line.compare(start, 7, "export ") == 0) start += 7;
        std::size_t eq = line.find('=', start);
        if (eq == std::string::npos) continue;
        std::string key = line.substr(start, eq - start);
        std::string value = Unquote(line.substr(eq + 1));
        if (key == "XKBMODEL")
            names.model = value;
        else if (key == "XKBLAYOUT")
            names.layout = value;
        else if (key == "XKBVARIANT")
            names.variant = value;
        else if (key == "XKBOPTIONS")
            names.options = value;
    }
    return names;
}

std::unique_ptr<Layout> Layout::Create(const LayoutNames& names, std::string* error) {
    // The flag keeps the XKB_DEFAULT_* environment variables from filling in names left empty.
    std::unique_ptr<xkb_context, ContextDeleter> context(
        xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    std::string description = names.layout.empty() ? "us" : names.layout;
    if (!names.variant.empty()) description += "(" + names.variant + ")";
    if (!context) {
        *error = "cannot create an xkbcommon context";
        return nullptr;
    }
    xkb_rule_names rmlvo = {OrNull(names.rules), OrNull(names.model), OrNull(names.layout),
                            OrNull(names.variant), OrNull(names.options)};
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_keymap_new_from_names(context.get(), &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        *error = "cannot compile the keyboard layout \"" + description +
                 "\" (is the package xkb-data installed?)";
        return nullptr;
    }

    std::unique_ptr<Layout> layout(new Layout());
    layout->description_ = description;
    layout->level3_key_ = FindLevel3Key(keymap.get());

    // Fewer modifiers first, so that a character on several keys gets the
    // simplest stroke; within a level, the lowest key code.
    const Stroke kLevels[] = {
        {0, false, false}, {0, true, false}, {0, false, true}, {0, true, true}};
    for (const Stroke& level : kLevels) {
        if (level.level3 && layout->level3_key_ == 0) continue;
        // A fresh state for each level, so no modifier stays down from the level before.
        std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap.get()));
        if (level.shift)
            xkb_state_update_key(state.get(), KEY_LEFTSHIFT + kXkbOffset, XKB_KEY_DOWN);
        if (level.level3) {
            xkb_state_update_key(state.get(), layout->level3_key_ + kXkbOffset, XKB_KEY_DOWN);
        }
        // The last code tried is 247, since KEY_MICMUTE is 248; with the offset of 8 that is 255,
        // the highest key code X11 knows.
        for (std::uint16_t code = 1; code < KEY_MICMUTE; ++code) {
            if (IsKeypad(code)) continue;
            std::uint32_t character = xkb_state_key_get_utf32(state.get(), code + kXkbOffset);
            // 0 means the key gives no single character, as with a dead key; the controls, among
            // them Return and Tab, are left out too.
            if (character < 0x20 || character == 0x7F) continue;
            Stroke stroke = level;
            stroke.code = code;
            // emplace keeps an entry that exists: the space found without modifiers is not
            // replaced by Shift+Space.
            layout->strokes_.emplace(static_cast<char32_t>(character), stroke);
        }
    }
    return layout;
}

std::optional<Stroke> Layout::Find(char32_t character) const {
    auto it = strokes_.find(character);
    if (it == strokes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace zelta::hook::evdev
