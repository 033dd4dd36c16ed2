// The scratch folder every test uses: it puts back the environment it
// changed, and a folder it cannot make fails the test instead of leaving the
// test to write wherever a null path leads.
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace zelta::testing {
namespace {

// Tells an unset variable from an empty one, and copies the value because a later setenv or
// unsetenv may invalidate the pointer getenv returned.
std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

TEST(ScratchFolder, RestoresTheConfigurationFolderItSet) {
    // Runs once with the variable unset and once with it set, as restoring means something
    // different in each case. The cast gives both list elements one type, which the loop needs.
    for (const char* before : {static_cast<const char*>(nullptr), "/somewhere/else"}) {
        ScopedEnv outer("XDG_CONFIG_HOME", before);
        std::string inside;
        {
            ScratchFolder folder;
            // Copied because the path is still needed after the folder object is gone.
            inside = folder.path().string();
            EXPECT_EQ(Env("XDG_CONFIG_HOME"), inside + "/config");
            EXPECT_EQ(profile::ResolvePath("a.ini"), inside + "/config/zelta/a.ini");
            {
                // Guards nest like a stack: the inner one puts back the outer folder's value, not
                // the one from before both.
                ScratchFolder nested;
                EXPECT_EQ(Env("XDG_CONFIG_HOME"), nested.path().string() + "/config");
            }
            EXPECT_EQ(Env("XDG_CONFIG_HOME"), inside + "/config") << "nested folder restores";
        }
        EXPECT_EQ(Env("XDG_CONFIG_HOME"),
                  before == nullptr ? std::nullopt : std::optional<std::string>(before));
        EXPECT_FALSE(std::filesystem::exists(inside)) << "removed with what it holds";
    }
}

TEST(ScratchFolder, FolderThatCannotBeMadeFailsLoudly) {
    ScratchFolder parent;
    std::string file = parent / "plain";
    WriteFile(file, "not a folder");
    std::optional<std::string> config_home = Env("XDG_CONFIG_HOME");
    // A plain file, a missing folder, and a folder of the proc file system in which no new folder
    // can be made.
    for (std::string tmpdir : {file, parent / "missing", std::string("/proc/self/fdinfo")}) {
        ScopedEnv temp("TMPDIR", tmpdir.c_str());
        EXPECT_ANY_THROW(ScratchFolder()) << tmpdir;
        // The folder is made before the guard sets the variable, so a throw comes too early to
        // change it.
        EXPECT_EQ(Env("XDG_CONFIG_HOME"), config_home) << "nothing changed by a failure";
    }
}

}  // namespace
}  // namespace zelta::testing
