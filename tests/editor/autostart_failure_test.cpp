// When the login entry cannot be written or removed, the user is told, and
// the entry, the command's exit code and the tray's check mark all agree.
//
// Root may write anywhere a mode forbids, so the entry's folder is made
// read-only by a read-only bind mount in a mount namespace of its own: a
// child's for the command line, the test thread's own for the tray.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/desktop/autostart.h"
#include "editor/desktop/tray_indicator.h"
#include "tests/editor/child_process.h"
#include "tests/editor/main_window_fixture.h"

namespace zelta::app::testing {
namespace {

// The full path is needed because ChildProcess starts programs with execv, which does not search
// PATH.
constexpr const char* kUnshare = "/usr/bin/unshare";

// Whether this machine lets a process have a user and mount namespace.
bool NamespacesAvailable() {
    // The probe uses the same -Urm flags as the real run, so a machine that refuses them skips the
    // test instead of failing it.
    return std::system("/usr/bin/unshare -Urm true >/dev/null 2>&1") == 0;
}

// One run of the command: switch_to is the word given to --autostart, and told is the start of the
// expected message, which goes on with a blank and the entry's path.
struct CommandCase {
    const char* name;
    const char* switch_to;
    // Also the state expected afterwards, since a failed command must neither remove nor create
    // the entry.
    bool entry_before;
    const char* told;
};

class AutostartCommandFailureTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(AutostartCommandFailureTest, TellsTheUserAndLeavesTheEntryAsItWas) {
    const CommandCase& c = GetParam();
    if (!NamespacesAvailable()) GTEST_SKIP() << "no user and mount namespaces here";
    zelta::testing::ScratchFolder folder;
    const std::string config_home = folder / "config";
    const std::string autostart = config_home + "/autostart";
    const std::string entry = autostart + "/io.github.mirla.Mirla.desktop";
    std::filesystem::create_directories(autostart);
    if (c.entry_before) WriteFile(entry, "[Desktop Entry]\nType=Application\nExec=zelta\n");
    const std::string config = folder / "zelta.ini";
    WriteFile(config, "[MAPS]\nWork=\n");

    // The folder is bound onto itself so that it alone turns read-only, in a namespace that ends
    // with the child. If the mount fails, && keeps zelta from starting and touching a writable
    // folder. The paths stand in single quotes, so they must not contain one.
    const std::string script = "mount --bind -o ro '" + autostart + "' '" + autostart +
                               "' && exec '" + BinaryDir() + "/bin/zelta' --ini '" + config +
                               "' --autostart " + c.switch_to;
    // Names without "=" are removed, so the command runs with no display; XDG_CONFIG_HOME points
    // it at the scratch folder instead of the user's own entry.
    ChildProcess child(kUnshare, {"-Urm", "/bin/sh", "-c", script},
                       {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME=" + config_home},
                       folder / "child");
    // Wait comes before the output is read, so both files are complete. A failed exec would give
    // 127 and a signal -1, so neither passes for the expected 1.
    EXPECT_EQ(child.Wait(), 1) << child.Out() << child.Err();
    EXPECT_NE(child.Err().find(std::string(c.told) + " " + entry), std::string::npos)
        << child.Err();
    // This is the system's text for EROFS, so it also shows that the mount caused the failure.
    EXPECT_NE(child.Err().find("Read-only file system"), std::string::npos)
        << "says why: " << child.Err();
    EXPECT_EQ(child.Out(), "") << "no word of success";
    EXPECT_EQ(std::filesystem::exists(entry), c.entry_before);
}

// The names become part of the test names, where gtest takes letters and digits but no blanks or
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutostartCommandFailureTest,
    ::testing::Values(CommandCase{"OffCannotRemove", "off", true, "cannot remove"},
                      CommandCase{"OnCannotWrite", "on", false, "cannot write"}),
    [](const auto& info) { return std::string(info.param.name); });

// Makes a folder read-only for this thread's processes until destroyed.
class ReadOnlyFolder {
  public:
    // Each step needs the one before, and a failure returns early with read_only() still false,
    // which the caller has to check.
    explicit ReadOnlyFolder(const std::string& path) : path_(path) {
        if (::unshare(CLONE_NEWNS) != 0) return;
        // Mounts made here stay out of the machine's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        // Binding the folder onto itself makes it a mount of its own, whose flags can change
        // without touching the rest of the file system.
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
        mounted_ = true;
        // A second call is needed because the kernel ignores MS_RDONLY on the first bind; the flag
        // takes effect on a remount.
        read_only_ =
            ::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder() {
        // Tests mounted_ and not read_only_, so a bind whose remount failed is undone too.
        // MNT_DETACH lets it go even while something still has the folder in use.
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool read_only() const { return read_only_; }

  private:
    std::string path_;
    bool mounted_ = false;
    bool read_only_ = false;
};

class TrayAutostartFailureTest : public MainWindowTest {
  protected:
    // Finds the action by its label at each call, so the test keeps no pointer across a change of
    // the menu; null when no label matches.
    QAction* StartAtLogin() {
        for (QAction* action : tray_->Menu().actions())
            if (action->text() == "Start at login") return action;
        return nullptr;
    }

    std::unique_ptr<TrayIndicator> tray_;
};

TEST_F(TrayAutostartFailureTest, EntryThatCannotBeRemovedStaysCheckedAndTheUserIsTold) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace of the test's own";
    const std::filesystem::path entry = AutostartEntryPath().toStdString();
    std::filesystem::create_directories(entry.parent_path());
    // The entry must exist before the tray is built, for the mark to start out checked, and before
    // the folder turns read-only, when it could no longer be written.
    WriteFile(entry, "[Desktop Entry]\nType=Application\nExec=zelta\n");
    Open("[MAPS]\nWork=\n[ZELTA]\nMessageShowTime=0\n");
    tray_ = std::make_unique<TrayIndicator>(*window_, "/usr/bin/zelta");
    QCoreApplication::processEvents();
    ASSERT_TRUE(StartAtLogin()->isChecked());

    ReadOnlyFolder read_only(entry.parent_path());
    if (!read_only.read_only()) GTEST_SKIP() << "no read-only bind mount here";
    std::string told;
    // Set up before the trigger, because a modal box holds up that call until it is answered. If
    // no box is found, told stays empty and the search for the message below fails.
    auto answer = WhenModal([&] {
        if (ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate)) {
            told = box->ItemText(kMessageTextId);
        }
        PressMessageBoxButton(1);
    });
    // Triggering a checkable action flips its mark first, here to unchecked, so the last
    // expectation holds only if the mark is set again after the failed removal.
    StartAtLogin()->trigger();
    QCoreApplication::processEvents();

    EXPECT_NE(told.find("cannot remove " + entry.string()), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(AutostartEnabled());
    EXPECT_TRUE(StartAtLogin()->isChecked()) << "the menu shows the entry as it is";
    // The tray was built on *window_, so it goes before the fixture takes the window down.
    tray_.reset();
}

}  // namespace
}  // namespace zelta::app::testing
