// The focus watch against real compositors: a private headless sway with two
// of our test clients of different app ids, the focus moved between them
// through sway's own command socket; sways of their own for a window that
// closes, no window at all and a compositor that goes away; weston, which
// lists no windows. The watch is read only when its descriptor is readable,
// as the evdev backend's loop reads it.
#include "platform/hook/wayland/toplevel_focus_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/editor/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/wayland/focus_fixture.h"
#include "tests/wayland/private_compositor.h"

namespace zelta::wayland::testing {
namespace {

using hook::wayland::FocusedToplevel;
using hook::wayland::ToplevelFocusWatch;
using hook::wayland::UnfollowedText;
using hook::wayland::WatchOptions;
using hook::wayland::WatchState;

WatchOptions On(const PrivateCompositor& compositor, const std::string& own = {}) {
    WatchOptions options;
    options.display = compositor.Socket();
    options.own_app_id = own;
    return options;
}

// One sway and two windows serve all the tests of this fixture, so the focus carries over from one
// test to the next. A test that depends on it sets it first with Focus.
class SwayFocusTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sway_ = new PrivateCompositor(PrivateCompositor::Kind::kSway);
        // Without sway the windows stay null; SetUp then fails on its first assertion and does not
        // reach them.
        if (!sway_->Running()) return;
        a_ = new TestWindow(*sway_, "zelta.test.a");
        b_ = new TestWindow(*sway_, "zelta.test.b");
    }
    static void TearDownTestSuite() {
        delete b_;
        delete a_;
        delete sway_;
        b_ = a_ = nullptr;
        sway_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sway_->Running()) << sway_->Error();
        ASSERT_TRUE(a_->Shown() && b_->Shown()) << sway_->Log();
    }

    static PrivateCompositor* sway_;
    static TestWindow* a_;
    static TestWindow* b_;
};

PrivateCompositor* SwayFocusTest::sway_ = nullptr;
TestWindow* SwayFocusTest::a_ = nullptr;
TestWindow* SwayFocusTest::b_ = nullptr;

// probe confirms that sway has really moved the focus. watch is then made afresh and asked without
// a Dispatch here, so its answer must come from what it read at its start; two ids rule out one
// that is right by chance.
TEST_F(SwayFocusTest, TheStartReadsTheFocusedApplication) {
    for (const char* app_id : {"zelta.test.a", "zelta.test.b"}) {
        ASSERT_TRUE(Focus(*sway_, app_id));
        ToplevelFocusWatch probe(On(*sway_));
        ASSERT_TRUE(FocusBecomes(probe, app_id));  // sway has done it

        ToplevelFocusWatch watch(On(*sway_));
        ASSERT_EQ(watch.state(), WatchState::kWatching) << watch.error();
        EXPECT_EQ(watch.focused(), (FocusedToplevel{true, app_id}));
        EXPECT_GE(watch.fd(), 0);
    }
}

TEST_F(SwayFocusTest, TheFocusedApplicationFollowsTheFocus) {
    ToplevelFocusWatch watch(On(*sway_));
    ASSERT_EQ(watch.state(), WatchState::kWatching) << watch.error();
    // The last id repeats the one before: the focus does not move, and the watch must still name
    // it.
    for (const char* app_id :
         {"zelta.test.a", "zelta.test.b", "zelta.test.a", "zelta.test.b", "zelta.test.b"}) {
        ASSERT_TRUE(Focus(*sway_, app_id));
        EXPECT_TRUE(FocusBecomes(watch, app_id)) << "now " << watch.focused().app_id;
        EXPECT_EQ(watch.state(), WatchState::kWatching) << watch.error();
    }
}

TEST_F(SwayFocusTest, OwnWindowsAreThoseOfTheOwnAppId) {
    ToplevelFocusWatch watch(On(*sway_, "zelta.test.a"));
    ASSERT_EQ(watch.state(), WatchState::kWatching) << watch.error();
    // There and back, so own() must turn both on and off as the focus moves.
    for (const char* app_id : {"zelta.test.a", "zelta.test.b", "zelta.test.a"}) {
        ASSERT_TRUE(Focus(*sway_, app_id));
        ASSERT_TRUE(FocusBecomes(watch, app_id));
        EXPECT_EQ(watch.own(), std::string(app_id) == "zelta.test.a") << app_id;
    }
}

// The compositor sends nothing while no window changes: the descriptor stays
// quiet, and the backend's loop with it.
TEST_F(SwayFocusTest, NothingComesWhileTheFocusStays) {
    ToplevelFocusWatch watch(On(*sway_));
    ASSERT_EQ(watch.state(), WatchState::kWatching) << watch.error();
    // The change is taken up first, so that what the poll below could see would be something new.
    // poll gives 0 when the 500 ms pass in silence.
    ASSERT_TRUE(Focus(*sway_, "zelta.test.b"));
    ASSERT_TRUE(FocusBecomes(watch, "zelta.test.b"));
    pollfd readable{watch.fd(), POLLIN, 0};
    EXPECT_EQ(poll(&readable, 1, 500), 0) << "the compositor sent something";
}

// The watch is older than the window here: it must start with no application, learn of a window
// that opens, let go of it when it closes, and go on watching.
TEST(SwayFocusAlone, NoWindowIsNoApplicationAndAClosedOneGoes) {
    PrivateCompositor sway(PrivateCompositor::Kind::kSway);
    ASSERT_TRUE(sway.Running()) << sway.Error();
    ToplevelFocusWatch watch(On(sway));
    ASSERT_EQ(watch.state(), WatchState::kWatching) << watch.error();
    EXPECT_EQ(watch.focused(), FocusedToplevel{});
    {
        // The block ends the window's life while sway and the watch go on.
        TestWindow window(sway, "zelta.test.alone");
        ASSERT_TRUE(window.Shown()) << sway.Log();
        EXPECT_TRUE(FocusBecomes(watch, "zelta.test.alone"));
    }
    EXPECT_TRUE(FocusGone(watch)) << "now " << watch.focused().app_id;
    EXPECT_EQ(watch.state(), WatchState::kWatching) << watch.error();
}

// The watch of a compositor that went away: no crash, no change reported, a
// reason, and no descriptor to poll any more.
TEST(SwayFocusAlone, ACompositorThatGoesAwayEndsTheWatchQuietly) {
    PrivateCompositor sway(PrivateCompositor::Kind::kSway);
    ASSERT_TRUE(sway.Running()) << sway.Error();
    TestWindow window(sway, "zelta.test.alone");
    ASSERT_TRUE(window.Shown()) << sway.Log();
    ToplevelFocusWatch watch(On(sway));
    ASSERT_TRUE(FocusBecomes(watch, "zelta.test.alone"));
    // Kill returns after the process has ended, so its end of the connection is closed by then,
    // and poll reports that as an event on the watch's descriptor.
    sway.Kill();
    pollfd readable{watch.fd(), POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 10000), 1);
    // The loss shows in state() and error(), not as a change of focus: Dispatch gives false.
    EXPECT_FALSE(watch.Dispatch());
    EXPECT_EQ(watch.state(), WatchState::kLost);
    EXPECT_FALSE(watch.error().empty());
    EXPECT_EQ(watch.fd(), -1);
    // The application last known stays in place, and a further Dispatch without a connection must
    // still return false.
    EXPECT_EQ(watch.focused(), (FocusedToplevel{true, "zelta.test.alone"}));
    EXPECT_FALSE(watch.Dispatch());
    EXPECT_NE(watch.Unfollowed(nullptr).find(watch.error()), std::string::npos);
}

TEST(WestonFocus, ACompositorWithoutTheListIsSaidSo) {
    PrivateCompositor weston(PrivateCompositor::Kind::kWeston);
    ASSERT_TRUE(weston.Running()) << weston.Error();
    ToplevelFocusWatch watch(On(weston));
    // Weston runs and accepts clients, so this is a state apart from kNoCompositor: the connection
    // works and the protocol is what is missing.
    EXPECT_EQ(watch.state(), WatchState::kNoToplevelList);
    EXPECT_NE(watch.error().find("zwlr_foreign_toplevel_manager_v1"), std::string::npos);
    EXPECT_EQ(watch.fd(), -1);
    EXPECT_FALSE(watch.Dispatch());
    EXPECT_EQ(watch.focused(), FocusedToplevel{});
    // The desktop's name comes from the argument, not from the compositor: weston runs here, and
    // the text speaks of KDE Plasma.
    EXPECT_NE(watch.Unfollowed("KDE").find("KDE Plasma"), std::string::npos);
}

TEST(NoCompositorFocus, NothingThereIsNoCompositor) {
    WatchOptions options;
    // libwayland takes an absolute path as the socket itself, without XDG_RUNTIME_DIR. Nothing
    // listens there, so the connection fails, and the error must name the path.
    options.display = "/nonexistent/wayland-0";
    ToplevelFocusWatch watch(options);
    EXPECT_EQ(watch.state(), WatchState::kNoCompositor);
    EXPECT_NE(watch.error().find("/nonexistent/wayland-0"), std::string::npos);
    EXPECT_EQ(watch.fd(), -1);
    EXPECT_FALSE(watch.Dispatch());
}

// Which part of the text counts depends on the state. Without the list a known desktop is named,
// also as one entry of a colon-separated list such as ubuntu:GNOME, while an unknown one or none
// gets the protocol's name. In the kNoCompositor and kLost rows the detail must appear, even with
// a desktop given.
TEST(UnfollowedTextTest, NamesTheDesktopAndWhatItLacks) {
    struct Case {
        WatchState state;
        const char* desktop;
        const char* contains;
    };
    const Case cases[] = {
        {WatchState::kNoToplevelList, "KDE", "KDE Plasma"},
        {WatchState::kNoToplevelList, "GNOME", "GNOME Shell"},
        {WatchState::kNoToplevelList, "ubuntu:GNOME", "GNOME Shell"},
        {WatchState::kNoToplevelList, "weston", "zwlr_foreign_toplevel_manager_v1"},
        {WatchState::kNoToplevelList, nullptr, "zwlr_foreign_toplevel_manager_v1"},
        {WatchState::kNoCompositor, nullptr, "the detail"},
        {WatchState::kLost, "KDE", "the detail"},
    };
    for (const Case& c : cases) {
        const std::string text = UnfollowedText(c.state, c.desktop, "the detail");
        EXPECT_NE(text.find(c.contains), std::string::npos) << text;
        EXPECT_NE(text.find("application rules"), std::string::npos) << text;
    }
    // A watch that works has nothing to explain.
    EXPECT_EQ(UnfollowedText(WatchState::kWatching, "KDE", "the detail"), "");
}

#ifdef ZELTA_EDITOR
// The app id the editor's windows get (Qt's: the executable's name, since
// the editor names none) is the one the evdev backend takes for its own.
TEST(SwayFocusAlone, TheEditorsWindowsHaveTheAppIdOfItsProgram) {
    PrivateCompositor sway(PrivateCompositor::Kind::kSway);
    ASSERT_TRUE(sway.Running()) << sway.Error();
    zelta::testing::ScratchFolder folder;
    const std::string config = (folder.path() / "zelta.ini").string();
    std::ofstream(config) << "[MAPS]\nWork=\n[ZELTA]\nShowWindow=1\n";
    app::testing::ChildProcess editor(
        ZELTA_EDITOR, {"--keyboard", "sim", "--ini", config},
        {"DISPLAY", "QT_QPA_PLATFORM=wayland", "XDG_SESSION_TYPE=wayland",
         "WAYLAND_DISPLAY=" + sway.Socket(), "XDG_RUNTIME_DIR=" + sway.Folder(),
         "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none",
         "LSAN_OPTIONS=suppressions=" ZELTA_SOURCE_DIR_DEFAULT "/tests/wayland/lsan.supp"},
        (folder.path() / "editor").string());
    // The watch may be ready before the editor has a window, so the focus is waited for; if it
    // does not come, the editor's own error output is part of the message.
    ToplevelFocusWatch watch(On(sway, "zelta"));
    ASSERT_EQ(watch.state(), WatchState::kWatching) << watch.error();
    EXPECT_TRUE(FocusBecomes(watch, "zelta"))
        << "now \"" << watch.focused().app_id << "\" " << editor.Err();
    EXPECT_TRUE(watch.own());
}
#endif

TEST(ProgramAppIdTest, IsTheExecutablesNameUpToItsFirstDot) {
    // This is the name of the test's own executable: renaming the test program means changing it
    // here.
    EXPECT_EQ(hook::wayland::ProgramAppId(), "toplevel_focus_watch_test");
}

}  // namespace
}  // namespace zelta::wayland::testing
