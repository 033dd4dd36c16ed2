#include "platform/hook/evdev/evdev_backend.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <thread>

#include "common/thread_annotations.h"
#include "platform/hook/evdev/char_queue.h"
#include "platform/hook/evdev/compositor_connection.h"
#include "platform/hook/evdev/desktop_layout.h"
#include "platform/hook/evdev/key_router.h"
#include "platform/hook/evdev/linux_input.h"
#include "platform/hook/evdev/setup_errors.h"
#include "platform/hook/evdev/text_typer.h"
#include "platform/hook/evdev/uinput_keyboard.h"
#include "platform/hook/evdev/xkb_layout.h"
#include "platform/hook/wayland/toplevel_focus_watch.h"

namespace zelta::hook {

namespace {

using namespace evdev;

constexpr const char* kPanicText =
    "stopped by the panic key sequence (Backspace, Escape and Enter held together)";

void Warn(const std::string& text) {
    std::fprintf(stderr, "mirla: evdev: %s\n", text.c_str());
}

// Between bursts of typed keys (text_typer.h): time for the readers of the
// virtual keyboard to empty their queues, even one that was busy for a moment.
void LetReadersCatchUp() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The panic sequence ends the program; the host's SIGTERM handler, if any,
// uninstalls and saves as on any other termination.
void EndProgram() {
    kill(getpid(), SIGTERM);
}

class EvdevBackend final : public Backend {
  public:
    explicit EvdevBackend(EvdevPaths paths) : paths_(std::move(paths)) {}
    ~EvdevBackend() override { Uninstall(); }

    const char* name() const override { return "evdev"; }
    bool Install(HookProc proc) override EXCLUDES(lifetime_mutex_);
    void Uninstall() override EXCLUDES(lifetime_mutex_);

    // The key goes on when the hook returns anything but -1.
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t virtual_key) override EXCLUDES(lifetime_mutex_);
    // No window can be asked for on the console or under Wayland: the text
    // always goes to whatever has the focus, named by this fixed handle.
    std::uintptr_t GetFocus() override { return 1; }
    void PostChar(std::uintptr_t, char32_t code) override { chars_.Push(code); }
    void Yield() override { sched_yield(); }
    // Whole keyboards are grabbed, so every key reaches the hook anyway.
    void UpdateGrabs(const GrabSet&) override {}

    // Not working either while every keyboard is grabbed by another program;
    // the keyboards are taken as soon as it lets go.
    bool working() const override EXCLUDES(lifetime_mutex_) {
        return running_.load() && !panicked_.load() && !KeyboardsBusy();
    }
    const char* error() const override EXCLUDES(lifetime_mutex_) {
        if (panicked_.load()) return kPanicText;
        if (KeyboardsBusy()) return kKeyboardsBusyText;
        return error_.c_str();
    }
    const char* focus_error() const override { return focus_error_.load(); }
    const char* layout() const override { return layout_text_.load(); }

  private:
    bool Fail(std::string text) REQUIRES(lifetime_mutex_);
    bool KeyboardsBusy() const EXCLUDES(lifetime_mutex_);
    // The backend's thread. The router outlives it (made before it starts,
    // reset after it is joined), so it gets the router itself rather than
    // router_, which the lock guards for the other threads.
    void Run(KeyRouter& router);
    void Release() REQUIRES(lifetime_mutex_);
    // The focused application under a Wayland compositor (toplevel_focus_watch.h).
    void StartFocusWatch();
    void FollowFocus();
    void ReportFocusedApplication();
    // The desktop's layout (desktop_layout.h): said at start and at each
    // change, which the typer and the router follow.
    void PublishLayout();
    void FollowLayout(KeyRouter& router);

    EvdevPaths paths_;
    CharQueue chars_;
    std::string error_;
    std::atomic<bool> running_{false};
    std::atomic<bool> panicked_{false};

    // Held from Install to Uninstall; created in this order, destroyed in
    // reverse.
    mutable Mutex lifetime_mutex_;            // guards router_ against other threads
    std::unique_ptr<DesktopLayout> desktop_;  // made here, used on the thread
    std::unique_ptr<Layout> layout_;          // replaced in place on the thread
    // The texts layout_text_ points at: appended before it points at them.
    std::list<std::string> layout_texts_;
    std::atomic<const char*> layout_text_{nullptr};
    std::unique_ptr<UinputKeyboard> keyboard_;
    std::unique_ptr<LinuxDeviceSource> source_;
    std::unique_ptr<DeviceWatcher> watcher_;
    std::unique_ptr<CompositorTypist> compositor_;  // made here, used on the thread
    std::unique_ptr<ClipboardTypist> clipboard_;    // made here, used on the thread
    std::unique_ptr<wayland::FocusWatch> focus_;    // made here, used on the thread
    // The texts focus_error_ points at: written before it points at them.
    std::string focus_unfollowed_;
    std::string focus_lost_;
    std::atomic<const char*> focus_error_{nullptr};
    std::unique_ptr<TextTyper> typer_;
    std::unique_ptr<KeyRouter> router_ GUARDED_BY(lifetime_mutex_);
    int wake_fd_ = -1;
    std::thread thread_;
};

bool EvdevBackend::Fail(std::string text) {
    Release();
    error_ = std::move(text);
    return false;
}

bool EvdevBackend::Install(HookProc proc) {
    if (running_) return true;
    panicked_ = false;
    error_.clear();
    MutexLock lifetime(lifetime_mutex_);
    layout_texts_.clear();
    desktop_ = std::make_unique<DesktopLayout>(DesktopSettingsFromEnvironment(), Warn);
    layout_ = Layout::Create(desktop_->current().names, &error_);
    if (!layout_) return Fail(error_);
    PublishLayout();
    int error = 0;
    keyboard_ = UinputKeyboard::Create(paths_.uinput, &error);
    if (!keyboard_) return Fail(UinputErrorText(paths_.uinput, error));
    source_ = std::make_unique<LinuxDeviceSource>(paths_.input_dir);
    watcher_ = std::make_unique<DeviceWatcher>(paths_.input_dir);
    if (watcher_->fd() < 0) Warn("cannot watch " + paths_.input_dir + " for new keyboards");
    typer_ = std::make_unique<TextTyper>(
        *layout_, ChooseUnicodeInput(typing_settings().unicode_input), Warn, &LetReadersCatchUp);
    const UnicodeInput chosen = typer_->fallback();
    if (chosen == UnicodeInput::kVirtualKeyboard || chosen == UnicodeInput::kClipboard) {
        compositor_ = ConnectCompositor();
    }
    typer_->SetCompositor(compositor_.get());
    if (chosen == UnicodeInput::kClipboard) {
        clipboard_ = ConnectClipboard(
            ChoosePasteKeys(typing_settings().paste_keys),
            [typer = typer_.get()](PasteKeys keys) { return typer->StrikePaste(keys); });
        typer_->SetClipboard(clipboard_.get());
    }
    StartFocusWatch();
    router_ = std::make_unique<KeyRouter>(
        *source_, *keyboard_, *typer_, chars_, proc, layout_->level3_key(),
        [this] {
            panicked_ = true;
            EndProgram();
        },
        Warn);
    router_->Start();
    // Keyboards another program holds are reported by working() and error().
    if (router_->grabbed_count() + router_->waiting_count() + router_->busy_count() == 0) {
        std::size_t listed = source_->List().size();
        if (router_->denied_count() > 0 || listed == 0) {
            return Fail(InputErrorText(paths_.input_dir, router_->denied_count(), listed));
        }
        Warn(InputErrorText(paths_.input_dir, 0, listed) + "; waiting for one to be plugged in");
    }
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return Fail("cannot create an eventfd");
    running_ = true;
    thread_ = std::thread([this, router = router_.get()] { Run(*router); });
    return true;
}

bool EvdevBackend::KeyboardsBusy() const {
    MutexLock lifetime(lifetime_mutex_);
    return router_ && router_->every_keyboard_busy();
}

void EvdevBackend::Run(KeyRouter& router) {
    using Clock = std::chrono::steady_clock;
    std::vector<int> devices;
    std::vector<pollfd> fds;
    Clock::time_point next_retry = Clock::now();
    bool was_busy = router.every_keyboard_busy();
    ReportFocusedApplication();
    while (!router.stopped()) {
        router.PollFds(devices);
        fds.assign({{wake_fd_, POLLIN, 0},
                    {keyboard_->fd(), POLLIN, 0},
                    {watcher_->fd(), POLLIN, 0},
                    {compositor_ && compositor_->ready() ? compositor_->fd() : -1, POLLIN, 0},
                    {focus_ ? focus_->fd() : -1, POLLIN, 0},
                    {desktop_->fd(), POLLIN, 0},
                    {clipboard_ && clipboard_->ready() ? clipboard_->fd() : -1, POLLIN, 0}});
        for (int fd : devices) fds.push_back({fd, POLLIN, 0});
        // Retries only while a keyboard is not ours, on time even while
        // events keep coming.
        int timeout = router.RetryTimeoutMs();
        if (timeout >= 0) {
            Clock::time_point now = Clock::now();
            if (now >= next_retry) {
                router.Retry();
                next_retry = now + std::chrono::milliseconds(KeyRouter::kRetryMs);
            }
            timeout = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(next_retry - now).count());
        }
        // working() follows whether another program holds every keyboard.
        if (bool busy = router.every_keyboard_busy(); busy != was_busy) {
            was_busy = busy;
            ReportStatusChange();
        }
        if (poll(fds.data(), fds.size(), timeout) <= 0) continue;  // EINTR or time to retry
        if (fds[0].revents != 0) return;
        // Devices first: a node that appeared may reuse a closed device's fd.
        bool readable = false;
        for (std::size_t i = 7; i < fds.size(); ++i) readable |= fds[i].revents != 0;
        if (readable) router.DevicesReadable();
        if (fds[1].revents & POLLIN) router.LightsReadable();
        // Keeps the user's keymap current, and the compositor's queue to us short.
        if (fds[3].revents != 0) compositor_->Dispatch();
        if (fds[4].revents != 0) FollowFocus();
        if (fds[5].revents != 0) FollowLayout(router);
        // Serves the user's clipboard that a paste put back.
        if (fds[6].revents != 0) clipboard_->Dispatch();
        if (fds[2].revents & POLLIN) {
            watcher_->Read([&router](const std::string& path) { router.DeviceAppeared(path); },
                           [&router](const std::string& path) { router.DeviceRemoved(path); });
        }
    }
}

void EvdevBackend::PublishLayout() {
    layout_texts_.push_back(Describe(desktop_->current()));
    layout_text_ = layout_texts_.back().c_str();
    Warn("typing with the layout " + layout_texts_.back());
}

void EvdevBackend::FollowLayout(KeyRouter& router) {
    if (!desktop_->Dispatch() || !CompileInto(desktop_->current(), *layout_, Warn)) return;
    typer_->LayoutChanged();
    router.SetLevel3Key(layout_->level3_key());
    PublishLayout();
    ReportStatusChange();
}

// Connected in Install, so that focus_error() is known when it returns; read
// on the backend's thread from then on. The listener takes the library's
// lock, so the focus is reported from the thread, never from Install.
void EvdevBackend::StartFocusWatch() {
#if ZELTA_HAVE_WAYLAND
    focus_ = wayland::WatchFocus(std::chrono::milliseconds(2000));
    focus_unfollowed_ = focus_->Unfollowed(std::getenv("XDG_CURRENT_DESKTOP"));
#else
    focus_unfollowed_ =
        "application rules cannot be followed: this library is built without "
        "Wayland";
#endif
    focus_error_ = focus_unfollowed_.empty() ? nullptr : focus_unfollowed_.c_str();
}

void EvdevBackend::FollowFocus() {
    if (focus_->Dispatch()) {
        ReportFocusedApplication();
    } else if (focus_->state() != wayland::WatchState::kWatching) {
        // Said once: a lost watch is polled no more.
        focus_lost_ = focus_->Unfollowed(nullptr);
        focus_error_ = focus_lost_.c_str();
        Warn(focus_lost_);
    }
}

// Nothing while the focus is not followed: the rules stay as they are.
void EvdevBackend::ReportFocusedApplication() {
    if (!focus_ || focus_->state() != wayland::WatchState::kWatching) return;
    const wayland::FocusedToplevel& app = focus_->focused();
    ReportFocus(app.app_id.empty() ? nullptr : app.app_id.c_str(), nullptr, focus_->own());
}

void EvdevBackend::Uninstall() {
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
        thread_.join();
    }
    MutexLock lifetime(lifetime_mutex_);
    Release();
    running_ = false;
}

void EvdevBackend::Release() {
    if (router_) router_->Stop();
    router_.reset();
    typer_.reset();
    clipboard_.reset();
    focus_error_ = nullptr;
    focus_.reset();
    compositor_.reset();
    watcher_.reset();
    source_.reset();
    keyboard_.reset();
    layout_.reset();
    desktop_.reset();
    layout_text_ = nullptr;
    if (wake_fd_ >= 0) close(wake_fd_);
    wake_fd_ = -1;
}

std::int16_t EvdevBackend::GetKeyState(std::uint8_t virtual_key) {
    MutexLock lifetime(lifetime_mutex_);
    return router_ ? router_->KeyState(virtual_key) : 0;
}

}  // namespace

std::unique_ptr<Backend> CreateEvdevBackend() {
    return CreateEvdevBackend(EvdevPaths{});
}

std::unique_ptr<Backend> CreateEvdevBackend(const EvdevPaths& paths) {
    return std::make_unique<EvdevBackend>(paths);
}

}  // namespace zelta::hook
