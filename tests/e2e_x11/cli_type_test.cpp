// zelta-cli type --keyboard x11 on a private Xvfb: every text arrives
// exactly at a recorder window, the layout's spare key codes are free again
// afterwards, and what cannot be typed is named.
// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "tests/cli/type_runner.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;
using zelta::testing::RunZeltaCli;
using zelta::testing::TypeRun;

std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
    return count;
}

// The keysyms the server maps to key codes, as text: changed while a text
// with characters the layout lacks is typed, the same again afterwards.
std::string Mapping(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return "no display";
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(x, &min, &max);
    KeySym* syms = XGetKeyboardMapping(x, static_cast<KeyCode>(min), max - min + 1, &per);
    std::string text;
    for (int i = 0; i < (max - min + 1) * per; ++i) text += std::to_string(syms[i]) + " ";
    XFree(syms);
    XCloseDisplay(x);
    return text;
}

class X11CliType : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        recorder_ = std::make_unique<Recorder>(server_.display());
        ASSERT_TRUE(recorder_->focused());
    }

    // Runs zelta-cli type while the recorder reads, as a live client does
    // (the spare key codes are free again once the command ended); what
    // arrived is there once expected_count characters came, or nothing more
    // for a moment after the command ended.
    TypeRun Type(const std::vector<std::string>& arguments, std::size_t expected_count) {
        std::vector<std::string> all{"type"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::future<TypeRun> run = std::async(std::launch::async, [&] {
            return RunZeltaCli(all, {"DISPLAY=" + server_.display(), "WAYLAND_DISPLAY"}, "",
                               scratch_.path().string());
        });
        while (run.wait_for(0ms) != std::future_status::ready &&
               !recorder_->WaitForCharacters(expected_count, 50ms)) {
        }
        recorder_->Collect(100ms);
        return run.get();
    }

    XServer server_;
    std::unique_ptr<Recorder> recorder_;
    zelta::testing::ScratchFolder scratch_;
};

TEST_F(X11CliType, EveryTextArrivesExactlyAndTheMappingIsRestored) {
    const std::string before = Mapping(server_.display());
    for (const auto& c : zelta::testing::TypeCases()) {
        SCOPED_TRACE(c.what);
        recorder_->Clear();
        const TypeRun run = Type({"--keyboard", "x11", c.text}, Characters(c.text));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(recorder_->text(), c.text);
        EXPECT_EQ(Mapping(server_.display()), before) << "spare key codes left bound";
    }
}

TEST_F(X11CliType, TheDefaultInAnXSessionIsX11) {
    const TypeRun run = Type({"Ωμέγα"}, 5);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(recorder_->text(), "Ωμέγα");
}

TEST_F(X11CliType, WhatCannotBeTypedIsNamed) {
    const struct {
        const char* what;
        std::string text;
        int exit_code;
        const char* said;
        std::string arrives;
    } cases[] = {
        {"a control among letters", "a\x02z", 1, "not typed: U+0002", "az"},
        {"controls only", "\x01\x02", 2, "nothing could be typed: U+0001, U+0002", ""},
        {"an empty text", "", 2, "nothing to type", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_->Clear();
        const TypeRun run = Type({"--keyboard", "x11", c.text}, Characters(c.arrives));
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(recorder_->text(), c.arrives);
    }
}

TEST(X11CliTypeNoServer, SaysSoAndTypesNothing) {
    zelta::testing::ScratchFolder scratch;
    const TypeRun run =
        RunZeltaCli({"type", "--keyboard", "x11", "é"}, {"DISPLAY=:4095", "WAYLAND_DISPLAY"}, "",
                    scratch.path().string());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("cannot open the X display \":4095\""), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zelta::e2e
