#include "platform/hook/x11/x11_backend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/thread_annotations.h"
#include "hooklib/core/key_rules.h"
#include "platform/hook/keys/pc_keys.h"
#include "platform/hook/x11/event_selection.h"
#include "platform/hook/x11/focus_watch.h"
#include "platform/hook/x11/grab_plan.h"
#include "platform/hook/x11/key_fate.h"
#include "platform/hook/x11/typist.h"

namespace zelta::hook {

namespace {

using Clock = SelectionSchedule::Clock;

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

KeyPhase PhaseOf(const XIDeviceEvent& event) {
    if (event.evtype != XI_KeyPress) return KeyPhase::kRelease;
    return (event.flags & XIKeyRepeat) != 0 ? KeyPhase::kRepeat : KeyPhase::kPress;
}

// Thread safety: mutex_ guards what the hook hands over (the wanted grabs,
// the posted characters) and the selection schedule; the hook's side takes
// it under the library lock, the backend's thread alone and never while it
// calls the hook. Everything else the backend's thread owns, except the
// atomics.
class X11Backend final : public Backend {
  public:
    ~X11Backend() override { Uninstall(); }

    const char* name() const override { return "x11"; }
    bool Install(HookProc proc) override EXCLUDES(mutex_);
    void Uninstall() override;
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t virtual_key) override;
    std::uintptr_t GetFocus() override;
    void PostChar(std::uintptr_t window, char32_t code) override EXCLUDES(mutex_);
    void Yield() override { std::this_thread::yield(); }
    void UpdateGrabs(const GrabSet& grabs) override EXCLUDES(mutex_);
    bool working() const override { return running_.load() && !lost_.load(); }
    const char* error() const override { return error_.load(std::memory_order_acquire); }

  private:
    void SetError(const char* text);
    void Wake();
    bool OnOwnThread() const { return std::this_thread::get_id() == thread_id_.load(); }
    static void OnConnectionLost(Display*, void* self);

    // The backend's thread: start, the loop's stages, the end.
    void Run() EXCLUDES(mutex_);
    void Start() EXCLUDES(mutex_);
    void WatchFocus() EXCLUDES(mutex_);
    // Whether the connection is gone, also when only xcb's requests (the
    // focus watch's) have found it broken, which Xlib's handler does not hear
    // of: an Xlib request then would crash Xlib. Reports the loss once.
    bool Broken();
    void ReportFocusedApplication() EXCLUDES(mutex_);
    void SelectRootEvents();
    void RunDueWork(Clock::time_point now) EXCLUDES(mutex_);
    void DispatchEvents() EXCLUDES(mutex_);
    int TimeoutMs() EXCLUDES(mutex_);
    void Wait(int timeout_ms);
    void Teardown();

    void HandleEvent(XEvent& event) EXCLUDES(mutex_);
    void HandleKey(const XIDeviceEvent& event) EXCLUDES(mutex_);
    void TakeKeyboard(int device);
    void EndHolds(Clock::time_point now);
    bool AskHook(unsigned keycode, KeyPhase phase, unsigned x_state);
    void HandleRawRelease(const XIRawEvent& raw);
    void Send(unsigned keycode, KeyOutput output);
    void ReloadMapping() EXCLUDES(mutex_);
    void FindKeyboards();
    void ApplyGrabs() EXCLUDES(mutex_);
    void ApplyUrgentGrabs() EXCLUDES(mutex_);
    void UngrabAll();
    void Grab(const GrabKey& key, const KeyGrab& plan);
    void Ungrab(const GrabKey& key, const HeldGrab& held);
    void ReportRefused(const KeyGrab& plan, std::size_t state);
    void TypePending() EXCLUDES(mutex_);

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

    Mutex mutex_;
    GrabSet wanted_ GUARDED_BY(mutex_);
    SelectionSchedule schedule_ GUARDED_BY(mutex_);
    std::vector<char32_t> pending_chars_ GUARDED_BY(mutex_);

    // The backend's thread only.
    std::vector<char32_t> typing_;
    std::unique_ptr<Typist> typist_;
    std::unique_ptr<FocusWatch> focus_watch_;
    ModifierMasks masks_;
    std::vector<int> keyboards_;
    std::map<GrabKey, HeldGrab> held_;
    GrabSet applied_;
    bool have_applied_ = false;
    KeyFates fates_;
    KeyboardHolds holds_;
    std::set<std::pair<unsigned, unsigned>> reported_;  // (scan, modifier index)
};

void X11Backend::SetError(const char* text) {
    std::snprintf(install_error_, sizeof install_error_, "%s", text);
    error_.store(install_error_, std::memory_order_release);
}

bool X11Backend::Install(HookProc proc) {
    if (running_) return true;
    // Room for a few whole texts, so that typing allocates nothing.
    {
        MutexLock lock(mutex_);
        pending_chars_.reserve(1024);
    }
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

bool X11Backend::Broken() {
    if (lost_) return true;
    if (xcb_connection_has_error(XGetXCBConnection(display_)) == 0) return false;
    OnConnectionLost(display_, this);
    return true;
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

void X11Backend::PostChar(std::uintptr_t, char32_t code) {
    MutexLock lock(mutex_);
    pending_chars_.push_back(code);
    if (!OnOwnThread()) Wake();
}

void X11Backend::UpdateGrabs(const GrabSet& grabs) {
    MutexLock lock(mutex_);
    wanted_ = grabs;
    // A change made by the keystroke being handled must be in place before the
    // next keystroke: a dead key needs its follow-up key.
    bool at_once = OnOwnThread();
    schedule_.GrabsChanged(Clock::now(), at_once);
    if (!at_once) Wake();
}

// The loop's stages: the work that has fallen due (event_selection.h), the
// events X has queued, then a wait until the next deadline, an X event or a
// wake from the hook's side.
void X11Backend::Run() {
    Start();
    if (!lost_) WatchFocus();
    while (!stop_ && !lost_) {
        RunDueWork(Clock::now());
        DispatchEvents();
        if (stop_ || lost_) break;
        Wait(TimeoutMs());
    }
    Teardown();
    thread_id_ = std::thread::id{};
}

void X11Backend::Start() {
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
    fates_.Clear();
    holds_.Clear();
    reported_.clear();
    have_applied_ = false;
    SelectRootEvents();
    MutexLock lock(mutex_);
    schedule_.Start(Clock::now());
}

// The focused application (focus_watch.h), reported once now and then at
// each change. The listener takes the library's lock and may call back into
// the backend, so none of the backend's locks is held.
void X11Backend::WatchFocus() {
    focus_watch_ = std::make_unique<FocusWatch>(display_, static_cast<std::uint32_t>(getpid()));
    focus_watch_->Start();
    if (!Broken()) ReportFocusedApplication();
}

void X11Backend::ReportFocusedApplication() {
    const FocusedApp& app = focus_watch_->current();
    ReportFocus(app.instance.empty() ? nullptr : app.instance.c_str(),
                app.class_name.empty() ? nullptr : app.class_name.c_str(), app.own);
    // A rule's map may want other grabs: in place before the next key.
    ApplyUrgentGrabs();
}

// What each selection is for: event_selection.h.
void X11Backend::SelectRootEvents() {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    XISetMask(bits, XI_HierarchyChanged);
    XISelectEvents(display_, root_, &mask, 1);
    unsigned char raw_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask raw_mask{XIAllMasterDevices, sizeof raw_bits, raw_bits};
    XISetMask(raw_bits, XI_RawKeyRelease);
    XISelectEvents(display_, root_, &raw_mask, 1);
    // The new-keyboard notifications that come each time the keyboard that
    // types changes, a physical one and then XTest, are not selected: every
    // text would cause one.
    int xkb_opcode = 0, xkb_error = 0, xkb_major = XkbMajorVersion, xkb_minor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &xkb_opcode, &xkb_event_, &xkb_error, &xkb_major, &xkb_minor)) {
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
    } else {
        xkb_event_ = -1;
    }
}

void X11Backend::RunDueWork(Clock::time_point now) {
    SelectionSchedule::Work due;
    {
        MutexLock lock(mutex_);
        due = schedule_.TakeDue(now);
    }
    if (due.grabs) ApplyGrabs();
    if (due.mapping) ReloadMapping();
    if (due.bind && have_applied_) {
        typist_->Prepare(applied_.chars, {applied_.prepared, applied_.prepared_count});
    }
    TypePending();
    EndHolds(now);
}

void X11Backend::DispatchEvents() {
    while (!stop_ && !lost_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (lost_) break;  // the event was never filled in
        HandleEvent(event);
    }
}

int X11Backend::TimeoutMs() {
    auto now = Clock::now();
    MutexLock lock(mutex_);
    if (!pending_chars_.empty()) return 0;
    auto deadline = std::min(schedule_.NextDeadline(now), holds_.NextEnd());
    if (deadline == Clock::time_point::max()) return -1;  // until an event comes
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 60'000));
}

void X11Backend::Wait(int timeout_ms) {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    XFlush(display_);
    poll(fds, 2, timeout_ms);
    if (fds[1].revents & POLLIN) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
    }
}

void X11Backend::Teardown() {
    if (!lost_) {
        UngrabAll();
        typist_->Restore();
        XSync(display_, False);
    }
    typist_.reset();
    focus_watch_.reset();
    // After a lost connection Xlib's structures are still there to free.
    XCloseDisplay(display_);
    display_ = nullptr;
}

void X11Backend::HandleEvent(XEvent& event) {
    bool xkb_map = event.type == xkb_event_ &&
                   reinterpret_cast<const XkbEvent&>(event).any.xkb_type == XkbMapNotify;
    if (xkb_map || event.type == MappingNotify) {
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
        MutexLock lock(mutex_);
        schedule_.MappingChanged(Clock::now());
        return;
    }
    if (focus_watch_->Handle(event)) ReportFocusedApplication();
    if (event.type != GenericEvent || event.xcookie.extension != xi_opcode_) return;
    if (!XGetEventData(display_, &event.xcookie)) return;
    switch (event.xcookie.evtype) {
        case XI_KeyPress:
        case XI_KeyRelease: {
            const auto& key = *static_cast<XIDeviceEvent*>(event.xcookie.data);
            HoldStep step = holds_.OnKey(key.deviceid, static_cast<std::uint8_t>(key.detail & 0xFF),
                                         PhaseOf(key), key.serial, Clock::now());
            HandleKey(key);
            // The keyboard stays frozen until the thaw: taken after the text
            // has gone out, its next events still come to the backend, and
            // the round trip of the grab does not delay the text.
            if (step.take) TakeKeyboard(key.deviceid);
            if (step.thaw) XIAllowEvents(display_, key.deviceid, XIAsyncDevice, CurrentTime);
            XFlush(display_);
            break;
        }
        case XI_HierarchyChanged: {
            MutexLock lock(mutex_);
            schedule_.DevicesChanged();
            break;
        }
        case XI_RawKeyRelease:
            HandleRawRelease(*static_cast<XIRawEvent*>(event.xcookie.data));
            break;
        default:
            break;
    }
    XFreeEventData(display_, &event.xcookie);
}

void X11Backend::HandleKey(const XIDeviceEvent& event) {
    const auto keycode = static_cast<std::uint8_t>(event.detail & 0xFF);
    KeyPhase phase = PhaseOf(event);
    if (!fates_.ReachesHook(keycode, phase)) return;
    bool swallowed = AskHook(keycode, phase, static_cast<unsigned>(event.mods.effective));
    ApplyUrgentGrabs();
    // Characters first: a dead key's default text comes before the key that
    // the hook then passes on.
    TypePending();
    typist_->DiscardAsked();
    Send(keycode, fates_.Settle(keycode, phase, swallowed));
}

// What the server kept behind a frozen keyboard comes to the holder
// (key_fate.h); without the hold (another client holds the keyboard) it
// goes on as the grab would have sent it.
void X11Backend::TakeKeyboard(int device) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    XIEventMask mask{device, sizeof bits, bits};
    XIGrabDevice(display_, device, root_, CurrentTime, None, XIGrabModeAsync, XIGrabModeAsync,
                 False, &mask);
}

void X11Backend::EndHolds(Clock::time_point now) {
    while (int device = holds_.Due(now)) {
        unsigned long serial = NextRequest(display_);
        XIUngrabDevice(display_, device, CurrentTime);
        holds_.Ended(device, serial);
    }
}

bool X11Backend::AskHook(unsigned keycode, KeyPhase phase, unsigned x_state) {
    const keys::PcKey* key = keycode >= 8 ? keys::FromEvdev(keycode - 8) : nullptr;
    if (key == nullptr || proc_ == nullptr) return false;
    HookModifiers mods = ReadModifiers(x_state, masks_);
    key_state_ = (mods.shift ? 1u : 0u) | (mods.control ? 2u : 0u) | (mods.alt ? 4u : 0u) |
                 (mods.caps_lock ? 8u : 0u);
    keys::KeyEvent key_event{key->scan, mods.alt, phase == KeyPhase::kRelease,
                             phase == KeyPhase::kRepeat};
    return proc_(0, key->virtual_key, keys::KeyData(key_event)) == -1;
}

void X11Backend::HandleRawRelease(const XIRawEvent& raw) {
    const auto keycode = static_cast<std::uint8_t>(raw.detail & 0xFF);
    bool physical =
        std::find(keyboards_.begin(), keyboards_.end(), raw.sourceid) != keyboards_.end();
    if (!physical) return;
    // XTest lets go only of a key it still holds (Typist::PhysicalRelease).
    if (fates_.SettlePhysicalRelease(keycode) == KeyOutput::kRelease)
        typist_->PhysicalRelease(keycode);
}

void X11Backend::Send(unsigned keycode, KeyOutput output) {
    if (output == KeyOutput::kPress) typist_->Press(keycode);
    if (output == KeyOutput::kRelease) typist_->Release(keycode);
}

void X11Backend::ReloadMapping() {
    typist_->Reload();
    {
        MutexLock lock(mutex_);
        schedule_.BindingChanged(Clock::now());
    }
    if (typist_->masks() == masks_) return;
    masks_ = typist_->masks();
    have_applied_ = false;  // the modifier bits moved: grab everything again
    ApplyGrabs();
}

void X11Backend::TypePending() {
    {
        MutexLock lock(mutex_);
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
        if (IsPhysicalKeyboard(device.use == XISlaveKeyboard, device.enabled, device.name))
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

void X11Backend::UngrabAll() {
    for (const auto& [key, held] : held_) Ungrab(key, held);
    held_.clear();
    for (int device : keyboards_) {
        if (holds_.held(device)) XIUngrabDevice(display_, device, CurrentTime);
        holds_.Forget(device);
    }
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
        XIGrabKeycode(display_, key.device, static_cast<int>(key.keycode), root_, XIGrabModeSync,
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
        if (mods[i].status != 0) ReportRefused(plan, i);
    }
}

// Once per combination: the grab is tried again at each change.
void X11Backend::ReportRefused(const KeyGrab& plan, std::size_t state) {
    unsigned index = plan.any_modifier ? kModifierCount : plan.state_index[state];
    if (!reported_.insert({plan.scan, index}).second) return;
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

void X11Backend::ApplyUrgentGrabs() {
    bool at_once = false;
    {
        MutexLock lock(mutex_);
        at_once = schedule_.GrabsAtOnce();
    }
    if (at_once) ApplyGrabs();
}

void X11Backend::ApplyGrabs() {
    // A broken connection takes no more requests: Xlib would write past its
    // buffer.
    if (Broken()) return;
    GrabSet wanted;
    bool devices_changed = false;
    {
        MutexLock lock(mutex_);
        wanted = wanted_;
        schedule_.GrabsApplied();
        devices_changed = schedule_.TakeDevicesChanged();
    }
    if (devices_changed) {
        UngrabAll();
        FindKeyboards();
    }
    bool chars_changed =
        !have_applied_ || std::memcmp(wanted.chars, applied_.chars, sizeof wanted.chars) != 0 ||
        wanted.prepared_count != applied_.prepared_count ||
        !std::equal(wanted.prepared, wanted.prepared + wanted.prepared_count, applied_.prepared);
    // Only what changed: a dead key turns every key on and off again.
    std::vector<KeyGrab> plan = PlanGrabs(wanted, masks_);
    GrabChanges changes = DiffGrabs(held_, keyboards_, plan);
    for (const GrabKey& key : changes.ungrab) {
        Ungrab(key, held_.at(key));
        held_.erase(key);
    }
    for (const auto& [key, grab] : changes.grab) Grab(key, *grab);
    applied_ = wanted;
    have_applied_ = true;
    if (chars_changed) {
        MutexLock lock(mutex_);
        schedule_.BindingChanged(Clock::now());
    }
    XFlush(display_);
}

// Asked by the hook for a text it is about to type, on the backend's thread:
// one round trip then, instead of following the focus while nothing is typed.
std::uintptr_t X11Backend::GetFocus() {
    if (!OnOwnThread() || display_ == nullptr) return focus_.load();
    // A text follows: what the typist must ask comes back with the focus.
    typist_->AskAhead();
    Window window = None;
    int revert = 0;
    XGetInputFocus(display_, &window, &revert);
    focus_ = window == None ? 0 : static_cast<std::uintptr_t>(window);
    return focus_.load();
}

}  // namespace

std::unique_ptr<Backend> CreateX11Backend() {
    return std::make_unique<X11Backend>();
}

}  // namespace zelta::hook
