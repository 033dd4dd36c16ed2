#include "platform/hook/evdev/compositor_connection.h"

#if ZELTA_HAVE_WAYLAND
#include "platform/hook/wayland/virtual_keyboard_typist.h"
#endif

namespace zelta::hook::evdev {
namespace {

#if ZELTA_HAVE_WAYLAND
using wayland::TypeResult;
using wayland::VirtualKeyboardTypist;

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
            case TypeResult::kLost:
            case TypeResult::kKeymapRefused:
                return Outcome::kCut;
        }
        return Outcome::kCut;
    }

  private:
    VirtualKeyboardTypist typist_;
};
#endif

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

}  // namespace zelta::hook::evdev
