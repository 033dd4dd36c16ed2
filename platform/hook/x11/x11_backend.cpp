#include "platform/hook/x11/x11_backend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hooklib/core/key_rules.h"
#include "platform/hook/keys/pc_keys.h"
#include "platform/hook/x11/grab_plan.h"
#include "platform/hook/x11/typist.h"

namespace zelta::hook {

namespace {

using Clock = std::chrono::steady_clock;

// Changes from the editor's side and keyboard mapping changes are gathered for
// this long before the grabs are redone, so that bursts cost one re-grab.
constexpr auto kGrabDebounce = std::chrono::milliseconds(20);
constexpr auto kMappingDebounce = std::chrono::milliseconds(150);
constexpr auto kFocusRefresh = std::chrono::milliseconds(250);

// Xlib reports protocol errors through a process-wide handler whose default
// ends the process. A failed request of this backend is not worth that.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// The default handler of a broken connection ends the process; this one only
// says so, and Xlib then calls the connection's exit handler, which for the
// backend's connection marks the keyboard lost and for others still exits.
int ReportBrokenConnection(Display* display) {
    std::fprintf(stderr, "X connection to %s broken\n", DisplayString(display));
    return 0;
}

std::once_flag error_handler_once;

enum class Fate : std::uint8_t { kNone, kSwallowed, kPassed };

class X11Backend final : public Backend {
  public:
    ~X11Backend() override { Uninstall(); }

    const char* name() const override { return "x11"; }
    bool Install(HookProc proc) override;
    void Uninstall() override;
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t virtual_key) override;
    std::uintptr_t GetFocus() override { return focus_.load(); }
    void PostChar(std::uintptr_t window, std::uint8_t byte) override;
    void Yield() override { std::this_thread::yield(); }
    void UpdateGrabs(const GrabSet& grabs) override;
    bool working() const override { return running_.load() && !lost_.load(); }
    const char* error() const override { return error_.load(std::memory_order_acquire); }

  private:
    struct GrabKey {
        int device;
        unsigned keycode;
        bool operator<(const GrabKey& other) const {
            return device != other.device ? device < other.device : keycode < other.keycode;
        }
    };
    struct HeldGrab {
        bool any_modifier = false;
        std::vector<unsigned> states;
        bool operator==(const HeldGrab&) const = default;
    };

    void SetError(const char* text);
    void Wake();
    void Run();
    void Teardown();
    void HandleEvent(XEvent& event);
    void HandleKey(const XIDeviceEvent& event);
    void FindKeyboards();
    void ApplyGrabs();
    void Grab(const GrabKey& key, const KeyGrab& plan);
    void Ungrab(const GrabKey& key, const HeldGrab& held);
    void RefreshFocus();
    void TypePending();
    bool OnOwnThread() const { return std::this_thread::get_id() == thread_id_.load(); }
    static void OnConnectionLost(Display*, void* self);

    Display* display_ = nullptr;
    Window root_ = 0;
    int xi_opcode_ = 0;
    int xkb_event_ = -1;  // first event code of XKB, -1 without it
    int wake_fd_ = -1;
    HookProc proc_ = nullptr;
    std::thread thread_;
    std::atomic<std::thread::id> thread_id_{};
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> lost_{false};
    std::atomic<std::uintptr_t> focus_{0};
    // Shift, Ctrl, Alt, Caps Lock of the keystroke being handled (bits 0-3).
    std::atomic<unsigned> key_state_{0};
    // The text error() gives: a constant, or install_error_, which only
    // Install writes, before the thread starts. A text once given is never
    // written again until the next Install, so readers on other threads may
    // keep it.
    std::atomic<const char*> error_{""};
    char install_error_[512] = "";

    std::mutex mutex_;  // guards the members below up to the blank line
    GrabSet wanted_;
    bool grabs_changed_ = false;
    bool grabs_now_ = false;
    Clock::time_point grabs_due_{};
    std::vector<std::uint8_t> pending_chars_;

    // The backend's thread only.
    std::vector<std::uint8_t> typing_;
    std::unique_ptr<Typist> typist_;
    ModifierMasks masks_;
    std::vector<int> keyboards_;
    std::map<GrabKey, HeldGrab> held_;
    GrabSet applied_;
    bool have_applied_ = false;
    std::array<Fate, 256> fates_{};
    std::set<std::pair<unsigned, unsigned>> reported_;  // (scan, modifier index)
    bool remap_pending_ = false;
    Clock::time_point remap_due_{};
    bool devices_pending_ = false;
    Clock::time_point focus_due_{};
};

void X11Backend::SetError(const char* text) {
    std::snprintf(install_error_, sizeof install_error_, "%s", text);
    error_.store(install_error_, std::memory_order_release);
}

bool X11Backend::Install(HookProc proc) {
    if (running_) return true;
    // Room for a few whole texts, so that typing allocates nothing.
    pending_chars_.reserve(1024);
    typing_.reserve(1024);
    std::call_once(error_handler_once, [] {
        XSetErrorHandler(IgnoreXError);
        XSetIOErrorHandler(ReportBrokenConnection);
    });
    error_.store("", std::memory_order_release);
    lost_ = false;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        SetError("x11: no X display (DISPLAY is not set)");
        return false;
    }
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        char text[300];
        std::snprintf(text, sizeof text, "x11: cannot open the X display \"%s\"", name);
        SetError(text);
        return false;
    }
    int event = 0, error = 0, major = 2, minor = 2;
    int xtest_event = 0, xtest_error = 0, xtest_major = 0, xtest_minor = 0;
    if (!XQueryExtension(display_, "XInputExtension", &xi_opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 2)) {
        SetError("x11: the X server lacks XInput 2.2, which Mirla needs to see keystrokes");
    } else if (!XTestQueryExtension(display_, &xtest_event, &xtest_error, &xtest_major,
                                    &xtest_minor)) {
        SetError("x11: the X server lacks the XTEST extension, which Mirla needs to type");
    }
    if (error_.load()[0] != '\0') {
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    XSetIOErrorExitHandler(display_, &X11Backend::OnConnectionLost, this);
    root_ = DefaultRootWindow(display_);
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    proc_ = proc;
    stop_ = false;
    running_ = true;
    thread_ = std::thread(&X11Backend::Run, this);
    return true;
}

void X11Backend::Uninstall() {
    if (!thread_.joinable()) return;
    stop_ = true;
    Wake();
    thread_.join();
    running_ = false;
    close(wake_fd_);
    wake_fd_ = -1;
    proc_ = nullptr;
}

// Runs on the backend's thread, inside whichever Xlib call found the
// connection broken. The text is a constant, published before the loss, so
// that whoever sees working() false also sees why.
void X11Backend::OnConnectionLost(Display*, void* self) {
    auto* backend = static_cast<X11Backend*>(self);
    backend->error_.store("x11: the connection to the X server was lost",
                          std::memory_order_release);
    backend->lost_ = true;
    backend->ReportStatusChange();
}

void X11Backend::Wake() {
    if (wake_fd_ < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

std::int16_t X11Backend::GetKeyState(std::uint8_t virtual_key) {
    constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);
    unsigned state = key_state_.load();
    switch (virtual_key) {
        case kVkShift:
            return (state & 1u) ? kDown : 0;
        case kVkControl:
            return (state & 2u) ? kDown : 0;
        case kVkMenu:
            return (state & 4u) ? kDown : 0;
        case kVkCapital:
            return (state & 8u) ? 1 : 0;
        default:
            return 0;
    }
}

void X11Backend::PostChar(std::uintptr_t, std::uint8_t byte) {
    std::lock_guard lock(mutex_);
    pending_chars_.push_back(byte);
    if (!OnOwnThread()) Wake();
}

void X11Backend::UpdateGrabs(const GrabSet& grabs) {
    std::lock_guard lock(mutex_);
    wanted_ = grabs;
    if (!grabs_changed_) grabs_due_ = Clock::now() + kGrabDebounce;
    grabs_changed_ = true;
    // A change made by the keystroke being handled must be in place before the
    // next keystroke: a dead key needs its follow-up key.
    if (OnOwnThread()) {
        grabs_now_ = true;
    } else {
        Wake();
    }
}

void X11Backend::Run() {
    thread_id_ = std::this_thread::get_id();
    // A write to a server that has gone would raise SIGPIPE and end the
    // process; blocked on this thread, the write fails and Xlib reports the
    // lost connection instead.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    typist_ = std::make_unique<Typist>(display_);
    masks_ = typist_->masks();
    // Nothing carries over from an earlier Install.
    held_.clear();
    fates_.fill(Fate::kNone);
    reported_.clear();
    have_applied_ = false;
    remap_pending_ = false;
    devices_pending_ = false;
    {
        std::lock_guard lock(mutex_);
        grabs_changed_ = true;  // grab what is wanted, even when it was set before
        grabs_now_ = true;
    }

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    XISetMask(bits, XI_HierarchyChanged);
    XISelectEvents(display_, root_, &mask, 1);
    // Raw key releases arrive whatever grab is active and name the device:
    // they tell when a physical key goes up.
    unsigned char raw_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask raw_mask{XIAllMasterDevices, sizeof raw_bits, raw_bits};
    XISetMask(raw_bits, XI_RawKeyRelease);
    XISelectEvents(display_, root_, &raw_mask, 1);
    XSelectInput(display_, root_, FocusChangeMask);
    // A new layout arrives as an XKB map notification; the core MappingNotify
    // does not reach a client of the XKB extension. (The new-keyboard
    // notifications that come each time the keyboard that types changes, a
    // physical one and then XTest, are not selected: every text would cause
    // one.)
    int xkb_opcode = 0, xkb_error = 0, xkb_major = XkbMajorVersion, xkb_minor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &xkb_opcode, &xkb_event_, &xkb_error, &xkb_major, &xkb_minor)) {
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
    } else {
        xkb_event_ = -1;
    }
    FindKeyboards();
    RefreshFocus();

    const int x_fd = ConnectionNumber(display_);
    while (!stop_ && !lost_) {
        auto now = Clock::now();
        {
            std::unique_lock lock(mutex_);
            bool due = grabs_changed_ && (grabs_now_ || now >= grabs_due_);
            lock.unlock();
            if (due || devices_pending_) ApplyGrabs();
        }
        if (remap_pending_ && now >= remap_due_) {
            remap_pending_ = false;
            typist_->Reload();
            if (have_applied_) typist_->Prepare(applied_.chars);
            if (!(typist_->masks() == masks_)) {
                masks_ = typist_->masks();
                have_applied_ = false;  // the modifier bits moved: grab everything again
                ApplyGrabs();
            }
        }
        if (now >= focus_due_) RefreshFocus();
        TypePending();

        while (!stop_ && !lost_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (lost_) break;  // the event was never filled in
            HandleEvent(event);
        }
        if (stop_ || lost_) break;

        int timeout_ms = static_cast<int>(kFocusRefresh.count());
        {
            std::lock_guard lock(mutex_);
            if (grabs_changed_) timeout_ms = static_cast<int>(kGrabDebounce.count());
            if (!pending_chars_.empty()) timeout_ms = 0;
        }
        if (remap_pending_) timeout_ms = std::min(timeout_ms, 50);
        pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        XFlush(display_);
        poll(fds, 2, timeout_ms);
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
        }
    }
    Teardown();
    thread_id_ = std::thread::id{};
}

void X11Backend::Teardown() {
    if (!lost_) {
        for (const auto& [key, held] : held_) Ungrab(key, held);
        held_.clear();
        typist_->Restore();
        XSync(display_, False);
    }
    typist_.reset();
    // After a lost connection Xlib's structures are still there to free.
    XCloseDisplay(display_);
    display_ = nullptr;
}

void X11Backend::HandleEvent(XEvent& event) {
    bool xkb_map = event.type == xkb_event_ &&
                   reinterpret_cast<const XkbEvent&>(event).any.xkb_type == XkbMapNotify;
    if (xkb_map || event.type == MappingNotify) {
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
        // Grabs are by key code and survive a new keyboard mapping; only the
        // characters and the modifier map have to be read again.
        if (!remap_pending_) remap_due_ = Clock::now() + kMappingDebounce;
        remap_pending_ = true;
        return;
    }
    if (event.type == FocusIn || event.type == FocusOut) {
        focus_due_ = Clock::now();
        return;
    }
    if (event.type != GenericEvent || event.xcookie.extension != xi_opcode_) return;
    if (!XGetEventData(display_, &event.xcookie)) return;
    switch (event.xcookie.evtype) {
        case XI_KeyPress:
        case XI_KeyRelease:
            HandleKey(*static_cast<XIDeviceEvent*>(event.xcookie.data));
            break;
        case XI_HierarchyChanged:
            devices_pending_ = true;
            break;
        case XI_RawKeyRelease: {
            // A key sent on whose release went straight to the application
            // (its grab had ended): XTest lets go of it too, and its next
            // press starts afresh. A swallowed key's release always comes
            // through its grab.
            const auto& raw = *static_cast<XIRawEvent*>(event.xcookie.data);
            unsigned keycode = static_cast<unsigned>(raw.detail) & 0xFF;
            bool physical =
                std::find(keyboards_.begin(), keyboards_.end(), raw.sourceid) != keyboards_.end();
            if (physical && fates_[keycode] != Fate::kSwallowed) {
                typist_->PhysicalRelease(keycode);
                fates_[keycode] = Fate::kNone;
            }
            break;
        }
        default:
            break;
    }
    XFreeEventData(display_, &event.xcookie);
}

void X11Backend::HandleKey(const XIDeviceEvent& event) {
    const unsigned keycode = static_cast<unsigned>(event.detail) & 0xFF;
    const bool press = event.evtype == XI_KeyPress;
    const bool repeat = press && (event.flags & XIKeyRepeat) != 0;
    Fate& fate = fates_[keycode];
    // A key sent on is held through XTest, whose own auto-repeat repeats it.
    if (repeat && fate == Fate::kPassed) return;

    bool swallowed = false;
    const keys::PcKey* key = keycode >= 8 ? keys::FromEvdev(keycode - 8) : nullptr;
    if (key != nullptr && proc_ != nullptr) {
        HookModifiers mods = ReadModifiers(static_cast<unsigned>(event.mods.effective), masks_);
        key_state_ = (mods.shift ? 1u : 0u) | (mods.control ? 2u : 0u) | (mods.alt ? 4u : 0u) |
                     (mods.caps_lock ? 8u : 0u);
        keys::KeyEvent key_event{key->scan, mods.alt, !press, repeat};
        swallowed = proc_(0, key->virtual_key, keys::KeyData(key_event)) == -1;
    }

    {
        std::unique_lock lock(mutex_);
        bool now = grabs_now_;
        lock.unlock();
        if (now) ApplyGrabs();
    }
    // Characters first: a dead key's default text comes before the key that
    // the hook then passes on.
    TypePending();

    if (press) {
        // A new press decides afresh; a repeat keeps the fate of its press.
        if (!repeat || fate == Fate::kNone) {
            fate = swallowed ? Fate::kSwallowed : Fate::kPassed;
            if (fate == Fate::kPassed) typist_->Press(keycode);
        }
    } else {
        // A release follows its press: a key swallowed on the way down stays
        // swallowed, one sent on is let go, whatever the hook says now.
        if (fate != Fate::kSwallowed) typist_->Release(keycode);
        fate = Fate::kNone;
    }
    XFlush(display_);
}

void X11Backend::TypePending() {
    {
        std::lock_guard lock(mutex_);
        typing_.swap(pending_chars_);
    }
    if (!typing_.empty()) typist_->Type(typing_);
    // Both buffers keep their room, so PostChar on the hook's path does not
    // allocate once they have grown to the longest text.
    typing_.clear();
}

void X11Backend::FindKeyboards() {
    keyboards_.clear();
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; devices != nullptr && i < count; ++i) {
        const XIDeviceInfo& device = devices[i];
        // Only physical keyboards: XTEST devices carry what Mirla itself types.
        if (device.use != XISlaveKeyboard || !device.enabled) continue;
        if (std::strstr(device.name, "XTEST") != nullptr) continue;
        keyboards_.push_back(device.deviceid);
    }
    if (devices != nullptr) XIFreeDeviceInfo(devices);
    typist_->SetKeyboards(keyboards_);
}

void X11Backend::Ungrab(const GrabKey& key, const HeldGrab& held) {
    std::vector<XIGrabModifiers> mods;
    if (held.any_modifier) {
        mods.push_back({static_cast<int>(XIAnyModifier), 0});
    } else {
        for (unsigned state : held.states) mods.push_back({static_cast<int>(state), 0});
    }
    XIUngrabKeycode(display_, key.device, static_cast<int>(key.keycode), root_,
                    static_cast<int>(mods.size()), mods.data());
}

void X11Backend::Grab(const GrabKey& key, const KeyGrab& plan) {
    std::vector<XIGrabModifiers> mods;
    if (plan.any_modifier) {
        mods.push_back({static_cast<int>(XIAnyModifier), 0});
    } else {
        for (unsigned state : plan.states) mods.push_back({static_cast<int>(state), 0});
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    XIEventMask mask{key.device, sizeof bits, bits};
    int failed =
        XIGrabKeycode(display_, key.device, static_cast<int>(key.keycode), root_, XIGrabModeAsync,
                      XIGrabModeAsync, False, &mask, static_cast<int>(mods.size()), mods.data());
    if (failed <= 0) {
        held_[key] = HeldGrab{plan.any_modifier, plan.states};
        return;
    }
    // Keep only what was granted, so that the next change of grabs tries the
    // rest again: another client may have held it only for a moment.
    HeldGrab granted{plan.any_modifier, {}};
    for (std::size_t i = 0; i < mods.size(); ++i) {
        if (mods[i].status == 0 && !plan.any_modifier) granted.states.push_back(plan.states[i]);
    }
    if (!granted.states.empty()) held_[key] = granted;
    for (std::size_t i = 0; i < mods.size(); ++i) {
        if (mods[i].status == 0) continue;
        unsigned index = plan.any_modifier ? kModifierCount : plan.state_index[i];
        if (!reported_.insert({plan.scan, index}).second) continue;
        if (index == kModifierCount) {
            std::fprintf(stderr, "mirla: x11: another program holds key %u; Mirla cannot see it\n",
                         unsigned{plan.scan});
        } else {
            std::fprintf(stderr,
                         "mirla: x11: another program holds the key combination %u_%s; "
                         "Mirla cannot translate it\n",
                         unsigned{plan.scan}, kModifierLetters[index]);
        }
    }
}

void X11Backend::ApplyGrabs() {
    GrabSet wanted;
    {
        std::lock_guard lock(mutex_);
        wanted = wanted_;
        grabs_changed_ = false;
        grabs_now_ = false;
    }
    if (devices_pending_) {
        devices_pending_ = false;
        for (const auto& [key, held] : held_) Ungrab(key, held);
        held_.clear();
        FindKeyboards();
    }
    bool chars_changed =
        !have_applied_ || std::memcmp(wanted.chars, applied_.chars, sizeof wanted.chars) != 0;
    std::vector<KeyGrab> plan = PlanGrabs(wanted, masks_);
    std::map<GrabKey, const KeyGrab*> next;
    for (int device : keyboards_) {
        for (const KeyGrab& grab : plan) next[{device, grab.keycode}] = &grab;
    }
    // Only what changed: a dead key turns every key on and off again.
    for (auto it = held_.begin(); it != held_.end();) {
        auto want = next.find(it->first);
        if (want == next.end() ||
            !(HeldGrab{want->second->any_modifier, want->second->states} == it->second)) {
            Ungrab(it->first, it->second);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [key, grab] : next) {
        if (!held_.count(key)) Grab(key, *grab);
    }
    applied_ = wanted;
    have_applied_ = true;
    if (chars_changed) typist_->Prepare(wanted.chars);
    XFlush(display_);
}

void X11Backend::RefreshFocus() {
    Window window = None;
    int revert = 0;
    XGetInputFocus(display_, &window, &revert);
    focus_ = window == None ? 0 : static_cast<std::uintptr_t>(window);
    focus_due_ = Clock::now() + kFocusRefresh;
}

}  // namespace

std::unique_ptr<Backend> CreateX11Backend() {
    return std::make_unique<X11Backend>();
}

}  // namespace zelta::hook
