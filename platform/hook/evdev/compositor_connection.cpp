/*
 * Puts the Wayland typist and the clipboard paster behind the CompositorTypist interface and turns
 * their results into the outcomes a caller acts on: arrived, not sent, or cut off.
 * ConnectCompositor and ConnectClipboard build these adapters, or classes that are never ready
 * when Wayland is compiled out. The clipboard path does not send its own keystroke but calls the
 * strike function it was given. ServeInBackground can leave the clipboard connection to a forked
 * child, after which the parent's object is spent.
 */
#include "platform/hook/evdev/compositor_connection.h"

#include <fcntl.h>
#include <unistd.h>

#if ZELTA_HAVE_WAYLAND
#include "platform/hook/wayland/clipboard_paste.h"
#include "platform/hook/wayland/virtual_keyboard_typist.h"
#endif

namespace zelta::hook::evdev {
namespace {

#if ZELTA_HAVE_WAYLAND
using wayland::PasteKeystroke;
using wayland::PasteResult;
using wayland::TypeResult;
using wayland::VirtualKeyboardTypist;

// The switch has no default, so a compiler can warn about a PasteKeys value without a case. The
// return after it covers a value outside the enumeration.
PasteKeystroke KeystrokeOf(PasteKeys keys) {
    switch (keys) {
        case PasteKeys::kCtrlV:
            return PasteKeystroke::kCtrlV;
        case PasteKeys::kShiftInsert:
            return PasteKeystroke::kShiftInsert;
        case PasteKeys::kCtrlShiftV:
            return PasteKeystroke::kCtrlShiftV;
    }
    return PasteKeystroke::kCtrlV;
}

class WaylandTypist final : public CompositorTypist {
  public:
    explicit WaylandTypist(wayland::TypistOptions options) : typist_(std::move(options)) {}

    bool ready() const override { return typist_.available(); }
    std::string error() const override { return typist_.error(); }
    int fd() const override { return typist_.fd(); }
    void Dispatch() override { typist_.Dispatch(); }

    Outcome Type(std::span<const char32_t> text) override {
        // A connection found gone before anything went out loses nothing.
        if (!typist_.Dispatch()) return Outcome::kNotSent;
        switch (typist_.Type(text)) {
            case TypeResult::kTyped:
                return Outcome::kTyped;
            case TypeResult::kUnavailable:
                return Outcome::kNotSent;
            // Both become kCut, so the caller cannot assume that nothing went out: sending the
            // whole text again by another path could type part of it twice.
            case TypeResult::kLost:
            case TypeResult::kKeymapRefused:
                return Outcome::kCut;
        }
        return Outcome::kCut;
    }

    bool Lacks(std::span<const char32_t> text) override { return typist_.Lacks(text); }
    bool StrikePaste(PasteKeys keys) override {
        return typist_.StrikePaste(KeystrokeOf(keys)) == TypeResult::kTyped;
    }

  private:
    VirtualKeyboardTypist typist_;
};

class WaylandClipboard final : public ClipboardTypist {
  public:
    WaylandClipboard(wayland::ClipboardOptions options, PasteKeys keys, PasteStroke strike)
        : paster_(std::move(options)), keys_(keys), strike_(std::move(strike)) {}

    bool ready() const override { return paster_.available(); }
    std::string error() const override { return paster_.error(); }
    int fd() const override { return paster_.fd(); }
    void Dispatch() override { paster_.Dispatch(); }

    Outcome Type(std::span<const char32_t> text) override {
        // Empty text succeeds at once, without a paste or a keystroke.
        if (text.empty()) return Outcome::kTyped;
        // An empty strike_ yields false, which the paster sees as a keystroke that did not go out;
        // calling it would throw std::bad_function_call.
        switch (paster_.Paste(text, [this] { return strike_ && strike_(keys_); })) {
            case PasteResult::kPasted:
                return Outcome::kTyped;
            // These four become kNotSent, so the caller may send the same text another way;
            // ready() tells whether the clipboard can be tried again later.
            case PasteResult::kUnavailable:
            case PasteResult::kNotSaved:
            case PasteResult::kStrikeFailed:
            case PasteResult::kUnasked:
                return Outcome::kNotSent;
            case PasteResult::kLost:
                return Outcome::kCut;
        }
        return Outcome::kCut;
    }

    void ServeInBackground() override;

  private:
    wayland::ClipboardPaste paster_;
    PasteKeys keys_;
    PasteStroke strike_;
};

// The child keeps only the clipboard's connection and /dev/null for its
// standard streams, so that no pipe of its parent's caller stays open.
void WaylandClipboard::ServeInBackground() {
    if (!paster_.serving()) return;
    const pid_t child = fork();
    if (child < 0) return;  // this process goes on serving while it lives
    if (child == 0) {
        // A session of its own detaches the child from the parent's terminal, so that a hangup or
        // Ctrl+C there does not end it.
        setsid();
        const int keep = paster_.fd();
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int stream = 0; stream < 3; ++stream) dup2(null, stream);
        // Closes everything from 3 up except keep: with keep 7, this call closes 3 to 6 and the
        // next one 8 and above. The descriptor opened for /dev/null goes too; its duplicates on 0
        // to 2 remain.
        close_range(3, static_cast<unsigned>(keep) - 1, 0);
        close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
        paster_.ServeUntilReplaced();
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // which would otherwise run or be written twice.
        _exit(0);
    }
    // After the fork both processes hold the same connection; from here on only the child may use
    // it.
    paster_.LetGoWithoutClosing();
}
#endif

// Used when Wayland is compiled out: it is not ready, has no descriptor to poll and answers
// kNotSent, so callers need no special case for such a build.
class NoTypist final : public CompositorTypist {
  public:
    bool ready() const override { return false; }
    std::string error() const override {
        return "this library is built without the Wayland virtual keyboard";
    }
    int fd() const override { return -1; }
    void Dispatch() override {}
    Outcome Type(std::span<const char32_t>) override { return Outcome::kNotSent; }
};

class NoClipboard final : public ClipboardTypist {
  public:
    bool ready() const override { return false; }
    std::string error() const override {
        return "this library is built without the Wayland clipboard";
    }
    int fd() const override { return -1; }
    void Dispatch() override {}
    Outcome Type(std::span<const char32_t>) override { return Outcome::kNotSent; }
    void ServeInBackground() override {}
};

}  // namespace

std::unique_ptr<CompositorTypist> ConnectCompositor(const std::string& display,
                                                    std::chrono::milliseconds timeout) {
#if ZELTA_HAVE_WAYLAND
    wayland::TypistOptions options;
    options.display = display;
    options.timeout = timeout;
    return std::make_unique<WaylandTypist>(std::move(options));
#else
    (void)display;
    (void)timeout;
    return std::make_unique<NoTypist>();
#endif
}

std::unique_ptr<ClipboardTypist> ConnectClipboard(PasteKeys keys, PasteStroke strike,
                                                  const std::string& display) {
#if ZELTA_HAVE_WAYLAND
    wayland::ClipboardOptions options;
    options.display = display;
    return std::make_unique<WaylandClipboard>(std::move(options), keys, std::move(strike));
#else
    (void)keys;
    (void)strike;
    (void)display;
    return std::make_unique<NoClipboard>();
#endif
}

}  // namespace zelta::hook::evdev
