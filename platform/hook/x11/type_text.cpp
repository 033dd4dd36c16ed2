/*
 * Opens a connection, checks that XTest is there, and only then lets a Typist send the text and
 * undo its bindings. Either check failing returns a failed report before anything is typed.
 */
#include "platform/hook/x11/type_text.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/hook/x11/typist.h"
#include "platform/hook/x11/unicode_keysym.h"

namespace zelta::hook {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A request the server refuses (a key code another client took meanwhile)
// is not worth ending the program for.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

TypingReport TypeTextOnX11(std::span<const char32_t> text) {
    TypingReport report;
    const char* name = std::getenv("DISPLAY");
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        report.failed = true;
        report.Note(std::string("cannot open the X display ") +
                    (name != nullptr && *name != '\0' ? std::string("\"") + name + "\""
                                                      : std::string("(DISPLAY is not set)")));
        return report;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        report.failed = true;
        report.Note("the X server has no XTest extension, through which the text is typed");
        return report;
    }
    // The handler applies to the whole process, and is set before the Typist sends its first
    // request.
    XSetErrorHandler(IgnoreXError);
    for (char32_t character : text) {
        // The Typist drops characters without a keysym silently, so they are reported here.
        if (KeysymForCodePoint(character) == 0) report.Untyped(character);
    }
    Typist typist(display.get());
    typist.Type(std::vector<char32_t>(text.begin(), text.end()));
    // Releasing a code just typed with waits inside Restore until clients have had time to handle
    // the key.
    typist.Restore();
    // Waits until the server has processed every request, so that errors still arrive before the
    // connection closes.
    XSync(display.get(), False);
    return report;
}

}  // namespace zelta::hook
