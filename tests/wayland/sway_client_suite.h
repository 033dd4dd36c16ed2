// What the suites that type into our test client on a private headless sway
// share: one sway for the whole suite, the user's keyboard with an XKB layout
// (the seat's keyboard, whose keymap the compositor gives every client) and
// the client (zelta-wayland-client) with an app id, focused, recording into a
// scratch folder what it receives and the keymap it holds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/wayland/private_compositor.h"
#include "tests/wayland/user_keyboard.h"

namespace zelta::wayland::testing {

// Waits until check() holds, up to ten seconds (a hang, not a speed).
template <typename Check>
bool Eventually(Check check) {
    for (int i = 0; i < 1000; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return check();
}

// How often line stands in text.
int Count(const std::string& text, const std::string& line);

// The environment of a client of compositor: its socket and runtime folder,
// and under ASan the suppressions for what libwayland-client leaves behind.
std::vector<std::string> Session(const PrivateCompositor& compositor);

// Starts our test client on compositor with app_id. It records into report's
// folder ("events", "text", "keymap", "first-keymap"; its own output in
// "client.out" and "client.err").
std::unique_ptr<app::testing::ChildProcess> StartClient(const PrivateCompositor& compositor,
                                                        const zelta::testing::ScratchFolder& report,
                                                        const std::string& app_id);

// The fixture: a suite derives from SwayClientSuite<itself>, so that its sway,
// keyboard and client are its own.
// REQUIRES: Suite has `static constexpr const char* kLayout` (the user's XKB
// layout) and `static constexpr const char* kAppId` (the client's app id).
template <typename Suite>
class SwayClientSuite : public ::testing::Test {
  protected:
    // A sway that does not start leaves the rest unstarted; SetUp says why.
    static void SetUpTestSuite() {
        sway_ = std::make_unique<PrivateCompositor>(PrivateCompositor::Kind::kSway);
        if (!sway_->Running()) return;
        user_ = std::make_unique<UserKeyboard>(sway_->Socket(), Suite::kLayout);
        report_ = std::make_unique<zelta::testing::ScratchFolder>();
        client_ = StartClient(*sway_, *report_, Suite::kAppId);
    }
    static void TearDownTestSuite() {
        client_.reset();
        report_.reset();
        user_.reset();
        sway_.reset();
    }

    // Each test starts with the client focused and the user's keymap in it.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ClientFocused());
        // The user typed: the seat's keyboard is theirs (see user_keyboard.h).
        UserTyped();
    }

    // Sway runs, the user's keyboard is there and the client has the focus.
    static void ClientFocused() {
        ASSERT_TRUE(sway_->Running()) << sway_->Error();
        ASSERT_TRUE(user_->Error().empty()) << user_->Error();
        ASSERT_TRUE(Eventually([] { return Count(Report("events"), "enter") > 0; }))
            << "the client has no focus: " << client_->Err() << sway_->Log();
    }

    // The user types on their keyboard: the seat's keyboard is theirs again
    // (a typist that ended took its keyboard away with it), and the client
    // holds the user's keymap.
    static void UserTyped() {
        ASSERT_TRUE(user_->Touch());
        ASSERT_TRUE(Eventually([] { return Report("keymap") == Report("first-keymap"); }));
    }

    // What the client recorded under name.
    static std::string Report(const char* name) {
        return zelta::testing::ReadFile(report_->path() / name);
    }

    inline static std::unique_ptr<PrivateCompositor> sway_;
    inline static std::unique_ptr<UserKeyboard> user_;
    inline static std::unique_ptr<zelta::testing::ScratchFolder> report_;
    inline static std::unique_ptr<app::testing::ChildProcess> client_;
};

}  // namespace zelta::wayland::testing
