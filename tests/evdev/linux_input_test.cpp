/*
 * Checks how input device nodes are listed, opened and watched, with empty plain files in a
 * scratch folder standing in for real devices. Tests create the names they need through Touch and
 * compare full paths built from dir_. Listing and watching are judged by file name, keyboard
 * detection by querying the opened node.
 */
#include "platform/hook/evdev/linux_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace zelta::hook::evdev {
namespace {

class LinuxInputTest : public ::testing::Test {
  protected:
    LinuxInputTest() : dir_(scratch_.path().string()) {}
    void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << ""; }

    // Must stay declared before dir_: members are initialised in declaration order, and the
    // constructor reads scratch_ to set dir_.
    zelta::testing::ScratchFolder scratch_;
    std::string dir_;
};

TEST_F(LinuxInputTest, ListsEventNodesByNumber) {
    // Sorted as text, event10 would come before event2; the expected order 0, 2, 10 needs the
    // number compared.
    for (const char* name : {"event10", "event2", "mouse0", "eventx", "event0", "by-id"}) {
        Touch(name);
    }
    LinuxDeviceSource source(dir_);
    EXPECT_EQ(source.List(),
              (std::vector<std::string>{dir_ + "/event0", dir_ + "/event2", dir_ + "/event10"}));
    EXPECT_TRUE(LinuxDeviceSource(dir_ + "/missing").List().empty());
}

TEST_F(LinuxInputTest, OpenReportsErrnoAndNonDevicesAreNoKeyboards) {
    LinuxDeviceSource source(dir_);
    int error = 0;
    EXPECT_EQ(source.Open(dir_ + "/event4", &error), nullptr);
    EXPECT_EQ(error, ENOENT);

    Touch("event4");  // a plain file answers no input ioctl
    auto device = source.Open(dir_ + "/event4", &error);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsKeyboard());
    KeyBits held;
    EXPECT_FALSE(device->HeldKeys(held));
}

TEST_F(LinuxInputTest, WatcherReportsNodesComingChangingAndGoing) {
    DeviceWatcher watcher(dir_);
    ASSERT_GE(watcher.fd(), 0);
    Touch("event7");
    Touch("js0");
    chmod((dir_ + "/event7").c_str(), 0600);
    unlink((dir_ + "/event7").c_str());
    std::vector<std::string> seen;
    // event7 is already deleted here, so its "+" entry can only come from changes recorded since
    // the watcher was built.
    watcher.Read([&](const std::string& path) { seen.push_back("+" + path); },
                 [&](const std::string& path) { seen.push_back("-" + path); });
    std::string node = dir_ + "/event7";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "+" + node);
    EXPECT_EQ(seen.back(), "-" + node);
    // substr(1) drops the sign; an entry for js0 would fail here.
    for (const std::string& entry : seen) EXPECT_EQ(entry.substr(1), node);
}

TEST_F(LinuxInputTest, WatcherOfAMissingDirectoryFails) {
    DeviceWatcher watcher(dir_ + "/missing");
    EXPECT_LT(watcher.fd(), 0);
}

}  // namespace
}  // namespace zelta::hook::evdev
