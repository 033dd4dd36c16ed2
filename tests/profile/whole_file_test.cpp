// Writes for a file that was loaded: one that never creates the file, and
// one that writes a whole file anew.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/profile/profile.h"
#include "tests/support/scratch_folder.h"

namespace zelta::profile {
namespace {

namespace fs = std::filesystem;
using zelta::testing::ReadFile;
using zelta::testing::ScratchFolder;
using zelta::testing::WriteFile;

// Each case starts in a scratch folder of its own. Besides the result, the test looks at the file
// and at its parent folder, because a refused write must create neither.
TEST(WriteExistingProfileString, WritesOnlyToAFileThatIsThere) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> prepare;
        const char* key;  // nullptr deletes the section
        const char* value;
        bool written;
        const char* after;  // nullptr: no file, nor its folder when it was missing
    } cases[] = {
        {"no folder", [](const std::string&) {}, "k", "v", false, nullptr},
        {"no file",
         [](const std::string& file) { fs::create_directories(fs::path(file).parent_path()); }, "k",
         "v", false, nullptr},
        {"deleting from no file",
         [](const std::string& file) { fs::create_directories(fs::path(file).parent_path()); },
         nullptr, nullptr, false, nullptr},
        {"a file",
         [](const std::string& file) {
             fs::create_directories(fs::path(file).parent_path());
             WriteFile(file, "[S]\nold=1\n");
         },
         "k", "v", true, "[S]\nold=1\nk=v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string file = folder / "conf/zelta.ini";
        // The comma operator runs prepare first and then looks for the folder, so this records the
        // state before the write: false for "no folder", true for "no file".
        const bool had_folder = (c.prepare(file), fs::exists(folder / "conf"));
        EXPECT_EQ(WriteExistingProfileString("S", c.key, c.value, file.c_str()), c.written);
        if (c.after == nullptr) {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(fs::exists(folder / "conf"), had_folder);
        } else {
            // The new key goes behind the section's existing entry, which stays as it was.
            EXPECT_EQ(ReadFile(file), c.after);
        }
    }
}

TEST(WriteProfileBytes, WritesTheWholeFileAnew) {
    ScratchFolder folder;
    const std::string file = folder / "conf/zelta.ini";
    // Nothing has made conf yet, so the call has to create the folder along with the file.
    ASSERT_TRUE(WriteProfileBytes(file.c_str(), "[MAPS]\nWork=\n"));
    EXPECT_EQ(ReadFile(file), "[MAPS]\nWork=\n");
    // A key with an empty value reads as 0; getting the default 7 would mean that the key was not
    // found.
    EXPECT_EQ(Open(file.c_str())->ReadInt("MAPS", "Work", 7), 0) << "readers see the new bytes";

    // Owner-only access differs from the mode a new file usually gets, so a rewrite that lost the
    // mode would show.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(WriteProfileBytes(file.c_str(), "; mine\n"));
    EXPECT_EQ(ReadFile(file), "; mine\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask 07777 drops the file type bits and keeps the permission bits for the comparison.
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "the mode survives";
}

TEST(WriteProfileBytes, LeavesAFolderInThePlaceOfTheFile) {
    ScratchFolder folder;
    const std::string file = folder / "zelta.ini";
    fs::create_directories(file);
    EXPECT_FALSE(WriteProfileBytes(file.c_str(), "[MAPS]\n"));
    EXPECT_TRUE(fs::is_directory(file));
    // An empty path is refused with false as well.
    EXPECT_FALSE(WriteProfileBytes("", "[MAPS]\n"));
}

}  // namespace
}  // namespace zelta::profile
