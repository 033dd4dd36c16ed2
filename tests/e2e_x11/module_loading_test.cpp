// Hosts on X11 never load the evdev module (libzeltaevdev.so) nor the
// libraries it brings: the library in this process on the X11 and simulated
// keyboards, and `zelta-cli run` on X11; choosing evdev by name loads it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::e2e {
namespace {

// Whether a file whose name begins with library is mapped into process pid.
bool Maps(pid_t pid, const std::string& library) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    EXPECT_TRUE(maps.is_open()) << "no maps of process " << pid;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/" + library) != std::string::npos) return true;
    }
    return false;
}

// The module, and a library that only the module brings.
const char* const kEvdevFiles[] = {"libzeltaevdev.so", "libxkbregistry.so"};

class ModuleLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        ini_ = folder_.path().string() + "/zelta.ini";
        std::ofstream(ini_, std::ios::binary) << "[MAPS]\nMain=\n[Main]\n30_N=x\n";
    }

    XServer server_;
    zelta::testing::ScratchFolder folder_;
    zelta::testing::ScopedEnv session_{"XDG_SESSION_TYPE", "x11"};
    zelta::testing::ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
    std::string ini_;
};

// One process: a module once loaded stays, so the choice of evdev comes last.
TEST_F(ModuleLoading, TheLibraryLoadsItOnlyWhenEvdevIsChosen) {
    zelta::testing::ScopedEnv display("DISPLAY", server_.display().c_str());
    const struct {
        const char* chosen;
        const char* backend;
    } hosts[] = {{"auto", "x11"}, {"x11", "x11"}, {"sim", "sim"}};
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.chosen);
        ASSERT_EQ(ZeltaSelectKeyboard(host.chosen), 0);
        INSTALL(0, ini_.c_str());
        EXPECT_STREQ(ZeltaKeyboardName(), host.backend);
        EXPECT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 1) << ZeltaKeyboardError();
        UNINSTALL();
        for (const char* file : kEvdevFiles) EXPECT_FALSE(Maps(getpid(), file)) << file;
    }
    ASSERT_EQ(ZeltaSelectKeyboard("evdev"), 0);
    for (const char* file : kEvdevFiles) EXPECT_TRUE(Maps(getpid(), file)) << file;
}

TEST_F(ModuleLoading, ZeltaCliRunOnX11DoesNotLoadIt) {
    for (const char* keyboard : {"x11", "auto"}) {
        SCOPED_TRACE(keyboard);
        MirlaProcess mirla(
            {"--ini", ini_, "--keyboard", keyboard},
            {"DISPLAY=" + server_.display(), "XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY="});
        ASSERT_TRUE(mirla.started());
        ASSERT_NE(mirla.WaitForStderr("translating").find("translating"), std::string::npos);
        ASSERT_TRUE(Maps(mirla.pid(), "libzeltalib.so")) << "the maps were not read";
        for (const char* file : kEvdevFiles) EXPECT_FALSE(Maps(mirla.pid(), file)) << file;
        EXPECT_EQ(mirla.Stop(), 0) << mirla.stderr_text();
    }
}

}  // namespace
}  // namespace zelta::e2e
