// Which backend "auto" stands for, from the session's environment, and what
// the library does when the chosen backend is not built into it.
//
// Built twice (tests/hooklib/CMakeLists.txt): against the library as it is
// built, and against a library with the simulated keyboard only, as a build
// without the X11 and evdev backends makes it. In the second, "auto" always
// names a backend that is not there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace {

// Sets or unsets the session's variables for one case and puts back what was
// there before.
class SessionEnvironment {
  public:
    struct Variable {
        const char* name;
        const char* value;  // nullptr: unset
    };
    explicit SessionEnvironment(const std::vector<Variable>& variables) {
        for (const char* name : {"DISPLAY", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY"}) {
            const char* old = ::getenv(name);
            saved_.push_back(
                {name, old == nullptr ? std::nullopt : std::optional<std::string>(old)});
            ::unsetenv(name);
        }
        for (const Variable& v : variables) {
            if (v.value != nullptr) ::setenv(v.name, v.value, 1);
        }
    }
    ~SessionEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    SessionEnvironment(const SessionEnvironment&) = delete;
    SessionEnvironment& operator=(const SessionEnvironment&) = delete;

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct SessionCase {
    const char* what;
    std::vector<SessionEnvironment::Variable> variables;
    const char* chosen;
};

// X11 when an X display is named and nothing says the session is Wayland.
const SessionCase kSessions[] = {
    {"X display", {{"DISPLAY", ":1"}}, "x11"},
    {"X session", {{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "x11"}}, "x11"},
    {"no display", {}, "evdev"},
    {"empty display", {{"DISPLAY", ""}}, "evdev"},
    {"X session without a display", {{"XDG_SESSION_TYPE", "x11"}}, "evdev"},
    {"Wayland session with XWayland",
     {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}},
     "evdev"},
    {"Wayland display with XWayland",
     {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
     "evdev"},
    {"empty Wayland display", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", ""}}, "x11"},
    {"text console", {{"XDG_SESSION_TYPE", "tty"}}, "evdev"},
};

// Before INSTALL the library names the backend that INSTALL will try; a
// library without the X11 backend takes evdev in an X session too.
TEST(AutoBackend, TheSessionChoosesTheBackend) {
    ASSERT_EQ(ZeltaSelectKeyboard("auto"), 0);
    for (const SessionCase& c : kSessions) {
        SessionEnvironment environment(c.variables);
#ifdef ZELTA_TEST_EVDEV_ONLY
        EXPECT_STREQ(ZeltaKeyboardName(), "evdev") << c.what;
#else
        EXPECT_STREQ(ZeltaKeyboardName(), c.chosen) << c.what;
#endif
    }
}

#ifdef ZELTA_TEST_SIM_ONLY

TEST(SimOnlyLibrary, OnlyTheSimulatedKeyboardCanBeChosen) {
    const struct {
        const char* name;
        int result;
    } cases[] = {{"auto", 0}, {"sim", 0}, {"x11", -1}, {"evdev", -1}, {"gtk", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(ZeltaSelectKeyboard(c.name), c.result) << c.name;
}

// "auto" chooses a backend that is missing: INSTALL says which and why, the
// keyboard does not work, and the library still answers on the simulated
// keyboard.
TEST(SimOnlyLibrary, AMissingChoiceIsToldAndTheLibraryStillAnswers) {
    for (const SessionCase& c : kSessions) {
        SCOPED_TRACE(c.what);
        SessionEnvironment environment(c.variables);
        ASSERT_EQ(ZeltaSelectKeyboard("auto"), 0);
        INSTALL(0, "/nonexistent/zelta.ini");
        std::string error = ZeltaKeyboardError();
        EXPECT_NE(error.find(std::string("\"") + c.chosen + "\""), std::string::npos) << error;
        EXPECT_NE(error.find("not built into this library"), std::string::npos) << error;
        EXPECT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 0);
        EXPECT_STREQ(ZeltaKeyboardName(), "sim");
        EXPECT_EQ(GETSELECTED(), 0);
        UNINSTALL();
        EXPECT_STREQ(ZeltaKeyboardName(), c.chosen);
    }
}

#endif

}  // namespace
