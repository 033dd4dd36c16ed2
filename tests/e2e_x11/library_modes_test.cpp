// The library itself on the X11 backend, in this process: the modes that only
// the editor switches (capture, silent), and a crash of the host program.
#include <gtest/gtest.h>
// clang-format off
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
// clang-format on

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kQ = 16, kT = 20, kA = 30, kLeftShift = 42, kF12 = 88;

std::atomic<int> notifications{0};

void CountNotification(void*, uint32_t message, uint32_t wparam, uint32_t lparam) {
    if (message == ZELTA_WM_COMMAND && wparam == ZELTA_CAPTURE_ID &&
        lparam == ZELTA_CAPTURE_LPARAM) {
        ++notifications;
    }
}

class X11LibraryModes : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        dir_ = scratch_.path().string();
        ini_ = dir_ + "/zelta.ini";
        std::ofstream(ini_, std::ios::binary)
            << "[MAPS]\nMain=\n[Main]\n88_N=!\n30_N=x\n[ZELTA]\nSelected= 1\n";
        keyboard_ = std::make_unique<PhysicalKeyboard>(server_.display());
        ASSERT_TRUE(keyboard_->ready());
        recorder_ = std::make_unique<Recorder>(server_.display());
        ASSERT_TRUE(recorder_->focused());
    }

    void TearDown() override {
        UNINSTALL();
        if (window_ != 0) ZeltaUnregisterWindow(window_);
        if (keyboard_ != nullptr) {
            keyboard_->ReleaseAll();
            EXPECT_TRUE(keyboard_->KeysDown().empty());
            EXPECT_FALSE(keyboard_->IsGrabbed(kA + 8, 0));
        }
        recorder_.reset();
        keyboard_.reset();
    }

    void Install() {
        setenv("DISPLAY", server_.display().c_str(), 1);
        ASSERT_EQ(ZeltaSelectKeyboard("x11"), 0);
        notifications = 0;
        window_ = ZeltaRegisterWindow(&CountNotification, nullptr);
        INSTALL(window_, ini_.c_str());
        ASSERT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 1) << ZeltaKeyboardError();
        recorder_->Clear();
        bool ready = false;
        for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
            keyboard_->Tap(kF12);
            ready = recorder_->WaitForCharacters(1, 100ms);
        }
        ASSERT_TRUE(ready);
        recorder_->Clear();
    }

    // Taps key until the recorder has a character or a capture notification
    // came: the library's change of mode has reached the keyboard.
    bool TapUntil(unsigned evdev, bool notification) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            int before = notifications.load();
            recorder_->Clear();
            keyboard_->Tap(evdev);
            recorder_->Collect(30ms);
            if (notification ? notifications.load() > before : !recorder_->text().empty()) {
                return true;
            }
        }
        return false;
    }

    XServer server_;
    zelta::testing::ScratchFolder scratch_;
    std::string dir_;
    std::string ini_;
    ZeltaWindow window_ = 0;
    std::unique_ptr<PhysicalKeyboard> keyboard_;
    std::unique_ptr<Recorder> recorder_;
};

TEST_F(X11LibraryModes, CaptureModeReportsEveryKeyAndLetsNoneThrough) {
    ASSERT_NO_FATAL_FAILURE(Install());
    SETDEMO(1);
    // T has no entry anywhere; in capture mode it is reported all the same.
    ASSERT_TRUE(TapUntil(kT, true));
    notifications = 0;
    recorder_->Clear();
    keyboard_->Tap(kT);
    keyboard_->Press(kLeftShift);
    keyboard_->Tap(kA);
    keyboard_->Release(kLeftShift);
    recorder_->Collect(200ms);
    EXPECT_EQ(notifications.load(), 2);
    EXPECT_EQ(GETSCAN(), 9 * 256 + 30);  // Shift with A
    EXPECT_EQ(recorder_->text(), "");

    SETDEMO(0);
    ASSERT_TRUE(TapUntil(kT, false));
    EXPECT_EQ(recorder_->text(), "t");
    int reported = notifications.load();
    recorder_->Clear();
    keyboard_->Tap(kA);
    EXPECT_TRUE(recorder_->WaitForCharacters(1));
    recorder_->Collect(100ms);
    EXPECT_EQ(recorder_->text(), "x");
    EXPECT_EQ(notifications.load(), reported);
}

TEST_F(X11LibraryModes, SilentModeLetsMappedKeysPass) {
    ASSERT_NO_FATAL_FAILURE(Install());
    SETSILENT(1);
    // Until the grab is gone A still types "x"; then it passes as "a".
    bool passes = false;
    for (int attempt = 0; attempt < 100 && !passes; ++attempt) {
        recorder_->Clear();
        keyboard_->Tap(kA);
        recorder_->WaitForCharacters(1, 100ms);
        passes = recorder_->text() == "a";
    }
    EXPECT_TRUE(passes);
    SETSILENT(0);
    bool translated = false;
    for (int attempt = 0; attempt < 100 && !translated; ++attempt) {
        recorder_->Clear();
        keyboard_->Tap(kA);
        recorder_->WaitForCharacters(1, 100ms);
        translated = recorder_->text() == "x";
    }
    EXPECT_TRUE(translated);
}

TEST_F(X11LibraryModes, InstallAfterUninstallTranslatesAgain) {
    ASSERT_NO_FATAL_FAILURE(Install());
    keyboard_->Press(kA);  // held across the uninstall
    EXPECT_TRUE(recorder_->WaitForCharacters(1));
    UNINSTALL();
    EXPECT_FALSE(keyboard_->IsGrabbed(kA + 8, 0));
    keyboard_->Release(kA);
    ZeltaUnregisterWindow(window_);
    window_ = 0;
    ASSERT_NO_FATAL_FAILURE(Install());
    keyboard_->Tap(kA);
    EXPECT_TRUE(recorder_->WaitForCharacters(1));
    recorder_->Collect(100ms);
    EXPECT_EQ(recorder_->text(), "x");
}

TEST_F(X11LibraryModes, ACrashLeavesNoGrabAndNoKeyDown) {
    MirlaProcess mirla({"--ini", ini_, "--keyboard", "x11"}, {"DISPLAY=" + server_.display()});
    ASSERT_NE(mirla.WaitForStderr("translating").find("translating"), std::string::npos);
    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        keyboard_->Tap(kF12);
        ready = recorder_->WaitForCharacters(1, 100ms);
    }
    ASSERT_TRUE(ready);
    recorder_->Clear();
    // Mirla dies while A's grab is active and it holds Shift and Q through
    // XTest (keys pressed during the grab come to Mirla and are sent on).
    keyboard_->Press(kA);
    keyboard_->Press(kLeftShift);
    keyboard_->Press(kQ);
    EXPECT_TRUE(recorder_->WaitForCharacters(2));
    EXPECT_EQ(recorder_->text(), "xQ");
    ASSERT_TRUE(mirla.Kill());
    keyboard_->Release(kA);
    keyboard_->Release(kQ);
    keyboard_->Release(kLeftShift);
    recorder_->Clear();
    keyboard_->Tap(kA);
    keyboard_->Tap(kT);
    EXPECT_TRUE(recorder_->WaitForCharacters(2));
    recorder_->Collect(100ms);
    EXPECT_EQ(recorder_->text(), "at");
    EXPECT_TRUE(keyboard_->KeysDown().empty());
    EXPECT_EQ(keyboard_->Modifiers(), 0u);
}

// The X server goes away while another thread keeps asking why the keyboard
// does not work: each text it gets is whole, and a text once given stays as it
// was until the next UNINSTALL.
TEST(X11LibraryLostServer, ErrorTextsStayWholeAndUnchanged) {
    auto server = std::make_unique<XServer>();
    ASSERT_FALSE(server->display().empty()) << server->error();
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    std::ofstream(ini, std::ios::binary) << "[MAPS]\nMain=\n[Main]\n30_N=x\n";
    setenv("DISPLAY", server->display().c_str(), 1);
    ASSERT_EQ(ZeltaSelectKeyboard("x11"), 0);
    INSTALL(0, ini.c_str());
    ASSERT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 1) << ZeltaKeyboardError();
    const char* working = ZeltaKeyboardError();
    EXPECT_STREQ(working, "");

    const std::string lost = "x11: the connection to the X server was lost";
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            std::string text = ZeltaKeyboardError();
            if (text != "" && text != lost) ++torn;
        }
    });
    server->Stop();
    for (int i = 0; i < 500 && GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING) == 1; ++i)
        std::this_thread::sleep_for(10ms);
    stop = true;
    reader.join();
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 0);
    EXPECT_EQ(ZeltaKeyboardError(), lost);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_STREQ(working, "") << "a text given out was rewritten";
    UNINSTALL();
}

}  // namespace
}  // namespace zelta::e2e
