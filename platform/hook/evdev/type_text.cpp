/*
 * Types one text with devices and connections of its own and gathers what went wrong in a
 * TypingReport. TypeTextThroughCompositor pastes a text the layout cannot spell when the clipboard
 * is chosen, else uses the compositor's virtual keyboard, and turns to TypeOnUinput when that sent
 * nothing; TypeTextOnUinput goes there directly. The striker pointer is shared by the clipboard's
 * paste callback and TypeOnUinput, and is set only while a TextTyper types on the uinput keys. The
 * report is moved from one way to the next, so the notes about a way given up stay in it.
 */
#include "platform/hook/evdev/type_text.h"

#include <linux/uinput.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/hook/evdev/compositor_connection.h"
#include "platform/hook/evdev/desktop_layout.h"
#include "platform/hook/evdev/setup_errors.h"
#include "platform/hook/evdev/text_typer.h"
#include "platform/hook/evdev/uinput_keyboard.h"
#include "platform/hook/evdev/virtual_keys.h"
#include "platform/hook/evdev/xkb_layout.h"

namespace zelta::hook::evdev {
namespace {

constexpr char kUinputPath[] = "/dev/uinput";
constexpr int kReaderWaitMs = 1000;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as not set.
    return value != nullptr && *value != '\0';
}

// The /dev/input/event* node of a uinput device; empty when not found.
std::string EventNode(int uinput_fd) {
    char sysname[64] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the name whatever
    // length the kernel writes.
    if (ioctl(uinput_fd, UI_GET_SYSNAME(sizeof sysname - 1), sysname) < 0) return {};
    std::error_code ignored;
    const std::filesystem::path device =
        std::filesystem::path("/sys/devices/virtual/input") / sysname;
    // With the error code passed, a directory that cannot be opened gives an empty range instead
    // of an exception, and the caller gets the empty string it retries on. Only the prefix is
    // compared: an entry event7 gives /dev/input/event7.
    for (const auto& entry : std::filesystem::directory_iterator(device, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("event", 0) == 0) return "/dev/input/" + name;
    }
    return {};
}

// Waits until some program opens the keyboard's event node, up to the
// limit: a compositor reads a new keyboard only once it opened it, and
// drops what came before. The console's keyboard driver reads it in the
// kernel at once.
void WaitForReader(const UinputKeyboard& keyboard) {
    if (!IsSet("WAYLAND_DISPLAY") && !IsSet("DISPLAY")) return;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaderWaitMs);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) return;
    // The empty name makes the first pass sleep and look the node up. inotify_add_watch fails
    // while the node does not exist yet or may not be read, and the lookup is then repeated every
    // 5 ms until the deadline.
    std::string node;
    // udev makes the node a moment after the device.
    while (node.empty() || inotify_add_watch(watch, node.c_str(), IN_OPEN) < 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            close(watch);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        node = EventNode(keyboard.fd());
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd opened{watch, POLLIN, 0};
    // A negative timeout would make poll wait without end, so a deadline already passed becomes 0.
    // The result is not looked at: typing goes on whether the node was opened or the time ran out.
    poll(&opened, 1, static_cast<int>(std::max<long long>(0, left.count())));
    close(watch);
}

// Called by the typer between bursts: while this thread sleeps, the reader can run and empty its
// event queue.
void PauseForReaders() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The backend's warnings about single characters are the report's untyped
// list or no news; the others (a path given up) are worth a line.
void NoteWarning(TypingReport& report, const std::string& warning) {
    // These phrases must match the wording of the typer's warnings; a warning worded otherwise is
    // kept as a note.
    if (warning.find("has no key for") == std::string::npos &&
        warning.find("lacks further characters") == std::string::npos) {
        report.Note(warning);
    }
}

// clipboard (may be null) strikes its paste keystroke through striker,
// which points at the typer while it types.
TypingReport TypeOnUinput(std::span<const char32_t> text, TypingReport report,
                          UnicodeInput fallback, CompositorTypist* compositor,
                          ClipboardTypist* clipboard, TextTyper*& striker) {
    std::string error;
    const DesktopLayout desktop(DesktopSettingsFromEnvironment(),
                                [&report](const std::string& w) { report.Note(w); });
    const std::unique_ptr<Layout> layout = Layout::Create(desktop.current().names, &error);
    if (!layout) {
        report.failed = true;
        report.Note(error);
        return report;
    }
    int failure = 0;
    const std::unique_ptr<UinputKeyboard> keyboard = UinputKeyboard::Create(kUinputPath, &failure);
    if (!keyboard) {
        report.failed = true;
        report.Note(UinputErrorText(kUinputPath, failure));
        return report;
    }
    // The typer keeps a reference to the layout, and its warning sink writes into report, so both
    // must outlive it.
    TextTyper typer(
        *layout, fallback, [&report](const std::string& warning) { NoteWarning(report, warning); },
        &PauseForReaders);
    typer.SetCompositor(compositor);
    // For kClipboard a null pointer is passed on too: that is how the typer learns to go the next
    // way.
    if (fallback == UnicodeInput::kClipboard) typer.SetClipboard(clipboard);
    // Asked only after the two setters, because they can change the fallback by which Types()
    // decides.
    for (char32_t character : text) {
        if (!typer.Types(character)) report.Untyped(character);
    }
    WaitForReader(*keyboard);
    VirtualKeys keys(*keyboard);
    striker = &typer;
    typer.Type(text, keys);
    // Cleared as soon as Type() is done: the clipboard outlives this function and the typer does
    // not, so a later paste request must find null and be refused.
    striker = nullptr;
    keys.ReleaseAll();
    if (clipboard != nullptr) clipboard->ServeInBackground();
    return report;
}

// Pastes text through the clipboard; false when it goes the next way
// (the compositor's virtual keyboard), said in the report. REQUIRES:
// clipboard.ready().
bool Pasted(std::span<const char32_t> text, ClipboardTypist& clipboard, TypingReport& report) {
    const CompositorTypist::Outcome outcome = clipboard.Type(text);
    clipboard.ServeInBackground();
    switch (outcome) {
        case CompositorTypist::Outcome::kTyped:
            return true;
        case CompositorTypist::Outcome::kNotSent:
            report.Note("the text could not be pasted through the clipboard (" + clipboard.error() +
                        "); typing through the compositor's virtual keyboard instead");
            return false;
        case CompositorTypist::Outcome::kCut:
            break;
    }
    // Returns true although the paste failed: part of the text may have arrived, and going the
    // next way could type it twice.
    report.failed = true;
    report.Note("the compositor was lost while pasting (" + clipboard.error() +
                "); the text may be cut");
    return true;
}

}  // namespace

TypingReport TypeTextThroughCompositor(std::span<const char32_t> text) {
    TypingReport report;
    UnicodeInput fallback = ChooseUnicodeInput();
    // The fallback is used here only once the compositor's keyboard or the clipboard has been
    // given up, so it must not name that same keyboard again.
    if (fallback == UnicodeInput::kVirtualKeyboard) fallback = UnicodeInput::kCtrlShiftU;
    // Declared before clipboard, as striker is, because the paste callback refers to both:
    // clipboard is then destroyed first.
    const std::unique_ptr<CompositorTypist> compositor = ConnectCompositor();
    TextTyper* striker = nullptr;
    std::unique_ptr<ClipboardTypist> clipboard;
    if (fallback == UnicodeInput::kClipboard) {
        // The paste keystroke goes the way the text's other keys go.
        clipboard = ConnectClipboard(ChoosePasteKeys(), [&](PasteKeys keys) {
            if (compositor->ready()) return compositor->StrikePaste(keys);
            return striker != nullptr && striker->StrikePaste(keys);
        });
    }
    if (clipboard && !clipboard->ready()) {
        report.Note("the clipboard cannot be used to paste (" + clipboard->error() + ")");
        clipboard.reset();
        fallback = UnicodeInput::kCtrlShiftU;
    }
    if (!compositor->ready()) {
        report.Note("the compositor's virtual keyboard cannot type (" + compositor->error() +
                    "); typing through a uinput keyboard instead");
        return TypeOnUinput(text, std::move(report), fallback, nullptr, clipboard.get(), striker);
    }
    for (char32_t character : text) {
        if (!TypesSomething(character)) report.Untyped(character);
    }
    // A text the layout has the keys for never touches the clipboard. When Pasted returns false
    // nothing was sent, so the whole text can still go through the compositor below.
    if (clipboard && compositor->Lacks(text) && Pasted(text, *clipboard, report)) return report;
    switch (compositor->Type(text)) {
        case CompositorTypist::Outcome::kTyped:
            return report;
        case CompositorTypist::Outcome::kNotSent:
            // TypeOnUinput lists the untyped characters anew, by what the layout and the fallback
            // can type. Without this, a control such as U+0007 would be reported by both passes.
            report.untyped.clear();
            report.Note("the compositor's virtual keyboard cannot type (" + compositor->error() +
                        "); typing through a uinput keyboard instead");
            // The clipboard is not handed on: if the text needed it, it was tried above and
            // failed. With kClipboard still the fallback, the typer ends up at Ctrl+Shift+U, as it
            // gets no compositor either.
            return TypeOnUinput(text, std::move(report), fallback, nullptr, nullptr, striker);
        case CompositorTypist::Outcome::kCut:
            break;
    }
    report.failed = true;
    report.Note("the compositor was lost while typing (" + compositor->error() +
                "); the text may be cut");
    return report;
}

TypingReport TypeTextOnUinput(std::span<const char32_t> text) {
    const UnicodeInput fallback = ChooseUnicodeInput();
    std::unique_ptr<CompositorTypist> compositor;
    // kClipboard needs the compositor's typist as its second way; for the other entries the
    // pointer stays null.
    if (fallback == UnicodeInput::kVirtualKeyboard || fallback == UnicodeInput::kClipboard) {
        compositor = ConnectCompositor();
    }
    TextTyper* striker = nullptr;
    std::unique_ptr<ClipboardTypist> clipboard;
    if (fallback == UnicodeInput::kClipboard) {
        clipboard = ConnectClipboard(ChoosePasteKeys(), [&striker](PasteKeys keys) {
            return striker != nullptr && striker->StrikePaste(keys);
        });
    }
    return TypeOnUinput(text, TypingReport{}, fallback, compositor.get(), clipboard.get(), striker);
}

}  // namespace zelta::hook::evdev
