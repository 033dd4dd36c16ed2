// The main window under a window manager (openbox) on a private X server:
// its size is fixed, so the window manager must be offered neither a resize
// function nor maximizing, also after the window went on top.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/testing/qt_environment.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/support/serve_until.h"
#include "tests/ui/openbox.h"

namespace zelta::app::testing {
namespace {

using ui::testing::XConnection;
using ui::testing::XProperty;
using zelta::testing::ServeUntil;

// Shows the main window under a running openbox and reads back the X properties that tell whether
// it can be resized or maximized. SetUp skips the tests when the environment or openbox is
// missing, but fails when openbox is installed and does not start. ExpectFixedFrame compares the
// actions the window manager allows with the hints the window itself sets, and the test calls it
// twice, before and after the window goes on top.
constexpr std::uint32_t kMotifFunctionResize = 1u << 1;
constexpr std::uint32_t kMotifFunctionMaximize = 1u << 4;
// Decorations have their own bit layout: resizing is bit 1 among the functions but bit 2 here, so
// the masks are not interchangeable.
constexpr std::uint32_t kMotifDecorResizeHandles = 1u << 2;
constexpr std::uint32_t kMotifDecorMaximize = 1u << 6;

std::string AtomName(xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(XConnection(), xcb_get_atom_name(XConnection(), atom), nullptr);
    // The name in the reply has no terminating null, so its length is passed along. A failed
    // request gives no reply and yields an empty name; free accepts the null pointer.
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
        openbox_ = std::make_unique<ui::testing::Openbox>(folder_ / "openbox-ready");
        if (!openbox_->installed()) GTEST_SKIP() << openbox_->error();
        ASSERT_EQ(openbox_->error(), "") << "openbox did not start";
    }
    void TearDown() override {
        // The window goes first, while its window manager is still running. Googletest calls
        // TearDown after a skipped SetUp too, so either pointer may be null here.
        window_.reset();
        openbox_.reset();
        MainWindowTest::TearDown();
    }

    // What the window manager allows, and the frame the window asks for.
    void ExpectFixedFrame(const char* when) {
        // Needs a window already shown, since windowHandle() is null before the native window
        // exists. The id is read on each call, not kept from the first.
        const auto window = static_cast<xcb_window_t>(window_->windowHandle()->winId());
        ASSERT_TRUE(
            ServeUntil([&] { return !XProperty(window, "_NET_WM_ALLOWED_ACTIONS").empty(); }));
        std::vector<std::string> allowed;
        for (std::uint32_t atom : XProperty(window, "_NET_WM_ALLOWED_ACTIONS"))
            allowed.push_back(AtomName(atom));
        for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                   "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
            EXPECT_EQ(std::count(allowed.begin(), allowed.end(), action), 0) << when << action;
        }
        // Minimizing must be on offer, so a list that merely lacks everything does not pass.
        EXPECT_EQ(std::count(allowed.begin(), allowed.end(), "_NET_WM_ACTION_MINIMIZE"), 1) << when;
        // The words are flags, functions and decorations, in that order, hence at least three.
        const std::vector<std::uint32_t> motif = XProperty(window, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3u) << when;
        EXPECT_EQ(motif[1] & (kMotifFunctionResize | kMotifFunctionMaximize), 0u) << when;
        EXPECT_EQ(motif[2] & (kMotifDecorResizeHandles | kMotifDecorMaximize), 0u) << when;
        // Words 5 and 6 are the minimum width and height, 7 and 8 the maximum; equal pairs mean a
        // fixed size.
        const std::vector<std::uint32_t> size = XProperty(window, "WM_NORMAL_HINTS");
        ASSERT_GE(size.size(), 9u) << when;
        EXPECT_EQ(size[5], size[7]) << when << ": min and max width";
        EXPECT_EQ(size[6], size[8]) << when << ": min and max height";
    }

    std::unique_ptr<ui::testing::Openbox> openbox_;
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
