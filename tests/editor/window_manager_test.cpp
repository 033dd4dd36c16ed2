// The main window under a window manager (openbox) on a private X server:
// its size is fixed, so the window manager must be offered neither a resize
// function nor maximizing, also after the window went on top.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <filesystem>

#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/testing/qt_environment.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/support/serve_until.h"

extern char** environ;

namespace zelta::app::testing {
namespace {

using zelta::testing::ServeUntil;

constexpr std::uint32_t kMotifFunctionResize = 1u << 1;
constexpr std::uint32_t kMotifFunctionMaximize = 1u << 4;
constexpr std::uint32_t kMotifDecorResizeHandles = 1u << 2;
constexpr std::uint32_t kMotifDecorMaximize = 1u << 6;

xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        Connection(),
        xcb_intern_atom(Connection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// A property of 32-bit items.
std::vector<std::uint32_t> Property(xcb_window_t window, const char* name) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        Connection(),
        xcb_get_property(Connection(), 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr);
    std::vector<std::uint32_t> items;
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

std::string AtomName(xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(Connection(), xcb_get_atom_name(Connection(), atom), nullptr);
    std::string name =
        reply ? std::string(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
              : std::string();
    std::free(reply);
    return name;
}

class WindowManagerTest : public MainWindowTest {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty())
            GTEST_SKIP() << ui::testing::EnvironmentError();
        MainWindowTest::SetUp();
        // openbox names itself on the root window before it manages
        // windows; it runs its start-up command once it does.
        const std::string ready = folder_ / "openbox-ready";
        std::string startup = "touch " + ready;
        char program[] = "openbox";
        char option[] = "--sm-disable";
        char startup_option[] = "--startup";
        char* argv[] = {program, option, startup_option, startup.data(), nullptr};
        if (posix_spawnp(&openbox_, "openbox", nullptr, nullptr, argv, environ) != 0) {
            openbox_ = -1;
            GTEST_SKIP() << "openbox is not installed";
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
        ASSERT_TRUE(ServeUntil([&] {
            return !Property(root, "_NET_SUPPORTING_WM_CHECK").empty() &&
                   std::filesystem::exists(ready);
        })) << "openbox did not start";
    }
    void TearDown() override {
        window_.reset();
        if (openbox_ > 0) {
            ::kill(openbox_, SIGTERM);
            ::waitpid(openbox_, nullptr, 0);
        }
        MainWindowTest::TearDown();
    }

    // What the window manager allows, and the frame the window asks for.
    void ExpectFixedFrame(const char* when) {
        const auto window = static_cast<xcb_window_t>(window_->windowHandle()->winId());
        ASSERT_TRUE(
            ServeUntil([&] { return !Property(window, "_NET_WM_ALLOWED_ACTIONS").empty(); }));
        std::vector<std::string> allowed;
        for (std::uint32_t atom : Property(window, "_NET_WM_ALLOWED_ACTIONS"))
            allowed.push_back(AtomName(atom));
        for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                   "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
            EXPECT_EQ(std::count(allowed.begin(), allowed.end(), action), 0) << when << action;
        }
        EXPECT_EQ(std::count(allowed.begin(), allowed.end(), "_NET_WM_ACTION_MINIMIZE"), 1) << when;
        const std::vector<std::uint32_t> motif = Property(window, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3u) << when;
        EXPECT_EQ(motif[1] & (kMotifFunctionResize | kMotifFunctionMaximize), 0u) << when;
        EXPECT_EQ(motif[2] & (kMotifDecorResizeHandles | kMotifDecorMaximize), 0u) << when;
        const std::vector<std::uint32_t> size = Property(window, "WM_NORMAL_HINTS");
        ASSERT_GE(size.size(), 9u) << when;
        EXPECT_EQ(size[5], size[7]) << when << ": min and max width";
        EXPECT_EQ(size[6], size[8]) << when << ": min and max height";
    }

    pid_t openbox_ = -1;
};

TEST_F(WindowManagerTest, FixedSizeWindowIsOfferedNoResizeNorMaximize) {
    Open("[MAPS]\nWork=\n[ZELTA]\nOnTop=0\n");
    window_->ShowWindow(ui::kSwShowNormal);
    ASSERT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }));
    ExpectFixedFrame("shown");
    window_->SetTopmost(true);
    QCoreApplication::processEvents();
    ExpectFixedFrame("on top");
}

}  // namespace
}  // namespace zelta::app::testing
