// Which XKB layout the desktop types with, so that the evdev backend types
// the hook's text with the keys the user's layout has, and where that layout
// was read; the desktop's later changes are followed without polling.
//
// In this order, the first that can tell wins:
//   1. the XKB_DEFAULT_* environment variables, when any is set (the user's
//      override; not followed);
//   2. sway (SWAYSOCK set): its IPC, GET_INPUTS, the active layout of our
//      own virtual keyboard (which is where the typed keys arrive), else of
//      the keyboard whose layout changed last, else of the first keyboard
//      that has one; followed through a subscription to its input events;
//   3. GNOME (XDG_CURRENT_DESKTOP names GNOME): the input sources
//      org.gnome.desktop.input-sources, read with `gsettings
//      list-recursively` (the most recently used xkb source, else the
//      `current` one, else the first); followed through `gsettings monitor`,
//      which wakes on dconf's change signal;
//   4. KDE (XDG_CURRENT_DESKTOP names KDE): the first layout of [Layout]
//      LayoutList in kxkbrc when Use=true; followed with inotify on its
//      folder (KDE replaces the file when it saves);
//   5. /etc/default/keyboard, else the US layout.
// A desktop that names a layout xkb's registry does not know, or that cannot
// be reached, gives way to 5 with a warning.
//
// Programs run with a fixed argument list (no shell), a reset signal mask and,
// for a reading, a timeout; a program that overruns it is killed.
//
// Thread safety: none; one thread makes every call.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hook/evdev/xkb_layout.h"

namespace zelta::hook::evdev {

enum class LayoutSource { kEnvironment, kSway, kGnome, kKde, kSystemFile, kDefault };

struct ChosenLayout {
    LayoutNames names;
    LayoutSource source = LayoutSource::kDefault;
    // What it was read from, for messages: a keyboard's name, a file's path.
    std::string origin;

    bool operator==(const ChosenLayout&) const = default;
};

// "de(nodeadkeys) from sway (keyboard "Mirla virtual keyboard")", for a person.
std::string Describe(const ChosenLayout& layout);

// What the choice depends on, read from the environment once; tests fill it
// in themselves.
struct DesktopSettings {
    std::optional<LayoutNames> environment;  // XKB_DEFAULT_* when any is set
    std::string sway_socket;                 // SWAYSOCK
    bool gnome = false;
    bool kde = false;
    std::string kxkbrc;                   // $XDG_CONFIG_HOME/kxkbrc or ~/.config/kxkbrc
    std::string gsettings = "gsettings";  // looked up in PATH
    std::string system_file = "/etc/default/keyboard";
    // The sway keyboard whose layout counts first: our own virtual keyboard.
    std::string own_keyboard;
    // For each answer of sway and each run of gsettings.
    int timeout_ms = 2000;
};

DesktopSettings DesktopSettingsFromEnvironment();

// One keyboard of a GET_INPUTS reply or an input event. active_layout is the
// description of its active layout ("German (no dead keys)"), empty when the
// reply names none.
struct SwayKeyboard {
    std::string identifier;
    std::string name;
    std::string active_layout;

    bool operator==(const SwayKeyboard&) const = default;
};

// The keyboards of a GET_INPUTS reply, in its order; devices of other types
// are left out. The active layout is xkb_active_layout_name, else the entry
// of xkb_layout_names at xkb_active_layout_index. nullopt with *error for a
// reply that is no JSON array.
std::optional<std::vector<SwayKeyboard>> ParseSwayInputs(std::string_view json, std::string* error);

// An INPUT event: what changed ("added", "removed", "xkb_layout", ...) and the
// input; nullopt for an event that is no JSON object with an input object.
struct SwayInputEvent {
    std::string change;
    bool keyboard = false;
    SwayKeyboard input;
};
std::optional<SwayInputEvent> ParseSwayInputEvent(std::string_view json);

// The keyboard whose layout counts (see the top of this file); nullptr when
// no keyboard has a layout.
const SwayKeyboard* ChooseSwayKeyboard(const std::vector<SwayKeyboard>& keyboards,
                                       std::string_view own_name, std::string_view last_changed);

// The layout of the output of `gsettings list-recursively
// org.gnome.desktop.input-sources`; nullopt when it names no xkb source.
std::optional<LayoutNames> ParseGnomeInputSources(std::string_view text);

// The layout kxkbrc sets: the first of LayoutList with the first of
// VariantList, Model and Options; nullopt unless [Layout] has Use=true and a
// layout.
std::optional<LayoutNames> ParseKxkbrc(std::string_view text);

// The layout and variant of a layout's description in xkb's registry
// (evdev.xml), as sway names layouts. Reads the registry at the first call.
class LayoutRegistry {
  public:
    // nullopt for a description the registry lacks or a registry that
    // cannot be read.
    std::optional<LayoutNames> Find(const std::string& description);

  private:
    bool loaded_ = false;
    std::map<std::string, LayoutNames> by_description_;
};

class DesktopLayout {
  public:
    using WarningSink = std::function<void(const std::string&)>;

    // Reads the layout and starts following the desktop's changes. Never
    // fails: current() always holds a layout.
    DesktopLayout(DesktopSettings settings, WarningSink warn);
    ~DesktopLayout();
    DesktopLayout(const DesktopLayout&) = delete;
    DesktopLayout& operator=(const DesktopLayout&) = delete;

    const ChosenLayout& current() const { return current_; }
    // What to poll for changes; -1 when nothing is followed (the environment
    // or the system file chose, or the desktop went away).
    int fd() const;
    // Call when fd() is readable. Returns true when current() changed. When
    // the desktop goes away, the last layout stays and fd() becomes -1.
    bool Dispatch();

  private:
    ChosenLayout SystemLayout() const;
    bool StartSway();
    bool SwayLayout();
    bool DispatchSway();
    bool StartGnome();
    std::optional<ChosenLayout> ReadGnome();
    bool DispatchGnome();
    void StartKde();
    ChosenLayout ReadKde() const;
    bool DispatchKde();
    bool Update(ChosenLayout layout);
    void StopFollowing(const std::string& why);

    DesktopSettings settings_;
    WarningSink warn_;
    LayoutRegistry registry_;
    ChosenLayout current_;

    // sway: the subscription and the keyboards it has told of.
    int sway_fd_ = -1;
    std::string sway_buffer_;
    std::vector<SwayKeyboard> sway_keyboards_;
    std::string sway_last_changed_;
    // GNOME: `gsettings monitor` and its output.
    pid_t monitor_pid_ = -1;
    int monitor_fd_ = -1;
    // KDE: inotify on kxkbrc's folder.
    int inotify_fd_ = -1;
};

// Compiles chosen into layout, in place, so that the typer and the router that
// hold layout type with it from now on (the typer is told with
// TextTyper::LayoutChanged). Returns false, with a warning and layout
// unchanged, when it does not compile.
bool CompileInto(const ChosenLayout& chosen, Layout& layout,
                 const DesktopLayout::WarningSink& warn);

}  // namespace zelta::hook::evdev
