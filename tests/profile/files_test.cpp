// Where names lead, how files are replaced, what a failed write leaves, and
// how the cache follows changes made behind its back.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/profile/profile.h"
#include "tests/profile/test_support.h"

namespace zelta::profile {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::ReadBytes;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::StatOf;
using testing::WriteBytes;

// Reads through the public call with a default that no test here writes, so "<default>" means the
// file, section or key was not found, while an empty value comes back as "". The buffer holds 255
// characters and the end mark; the longest value read through it has 100.
std::string Value(const char* section, const char* key, const std::string& file) {
    char out[256];
    GetPrivateProfileString(section, key, "<default>", out, sizeof out, file.c_str());
    return out;
}

TEST(ProfileResolvePath, BareNameGoesToXdgConfigFolder) {
    ScratchFolder folder;
    ScopedEnv xdg("XDG_CONFIG_HOME", folder.path().c_str());
    EXPECT_EQ(ResolvePath("ZELTA.INI"), folder / "zelta/ZELTA.INI");
}

TEST(ProfileResolvePath, WithoutXdgUsesHomeConfig) {
    ScratchFolder folder;
    ScopedEnv home("HOME", folder.path().c_str());
    // Unset, empty and relative must all count as no setting: XDG_CONFIG_HOME is used only when it
    // is an absolute path. The cast gives the list one element type; a bare nullptr beside string
    // literals would not compile.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv unset("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(ResolvePath("ZELTA.INI"), folder / ".config/zelta/ZELTA.INI");
    }
}

TEST(ProfileResolvePath, WithoutHomeUsesAccountHome) {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    passwd* account = getpwuid(getuid());
    // Copied into a string before ResolvePath runs, since a later getpwuid call may overwrite the
    // record it returned. A user id without an account entry gives null, and the expected path is
    // then "./.config/zelta/a.ini".
    std::string account_home = account != nullptr ? account->pw_dir : ".";  // none: work folder
    EXPECT_EQ(ResolvePath("a.ini"), account_home + "/.config/zelta/a.ini");
}

// A slash anywhere in the name switches off both the config folder and the search for other letter
// cases. Empty and null names give an empty path, not the config folder itself.
TEST(ProfileResolvePath, NameWithFolderStandsAsItIs) {
    EXPECT_EQ(ResolvePath("/etc/x/ZELTA.INI"), "/etc/x/ZELTA.INI");
    EXPECT_EQ(ResolvePath("maps/export.key"), "maps/export.key");
    EXPECT_EQ(ResolvePath("./export.key"), "./export.key");
    EXPECT_EQ(ResolvePath(""), "");
    EXPECT_EQ(ResolvePath(nullptr), "");
}

TEST(ProfileResolvePath, BareNameFindsFileInOtherLetterCase) {
    ScratchFolder folder;
    ScopedEnv xdg("XDG_CONFIG_HOME", folder.path().c_str());
    ASSERT_EQ(mkdir((folder / "zelta").c_str(), 0700), 0);
    // By byte order this name would win, as 'Z' (0x5A) sorts before 'z' (0x7A), so the test shows
    // that the kind of entry is checked too. Of the two files left, zELTA.ini precedes zelta.ini
    // because 'E' (0x45) is below 'e' (0x65).
    ASSERT_EQ(mkdir((folder / "zelta/Zelta.Ini").c_str(), 0700), 0);  // a folder: passed over
    WriteBytes(folder / "zelta/zelta.ini", "[S]\nk=lower\n");
    WriteBytes(folder / "zelta/zELTA.ini", "[S]\nk=mixed\n");
    EXPECT_EQ(ResolvePath("ZELTA.INI"), folder / "zelta/zELTA.ini") << "first in byte order";
    EXPECT_EQ(Value("S", "k", "ZELTA.INI"), "mixed");
    WriteBytes(folder / "zelta/ZELTA.INI", "[S]\nk=exact\n");
    EXPECT_EQ(ResolvePath("ZELTA.INI"), folder / "zelta/ZELTA.INI") << "exact spelling first";
    EXPECT_EQ(ResolvePath("ZELTA.IN"), folder / "zelta/ZELTA.IN") << "no match";
    // A byte beyond ASCII is negative where char is signed, so letter-case folding has to cope
    // with it. The name matches nothing and must come back with that byte intact.
    EXPECT_EQ(ResolvePath("ZELTA.INI\xC4"), folder / "zelta/ZELTA.INI\xC4");
}

TEST(ProfileWrite, BareNameCreatesPrivateFolderAndWritesExistingCaseVariant) {
    ScratchFolder folder;
    // The config folder itself does not exist yet, so the first write has to make two levels,
    // config and config/zelta.
    ScopedEnv xdg("XDG_CONFIG_HOME", (folder / "config").c_str());
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", "Zelta.ini"));
    EXPECT_EQ(StatOf(folder / "config/zelta").st_mode & 0777, 0700u);
    EXPECT_EQ(ReadBytes(folder / "config/zelta/Zelta.ini"), "[S]\nk=1\n");
    // The other spelling must resolve to the file already there; otherwise two files differing
    // only in case would lie side by side, and the listing below would show both.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", "ZELTA.INI"));
    EXPECT_EQ(ListFolder(folder / "config/zelta"), "Zelta.ini");
    EXPECT_EQ(Value("s", "K", "zelta.INI"), "2");
}

TEST(ProfileWrite, CreatesMissingFoldersOfAPath) {
    ScratchFolder folder;
    std::string path = folder / "a/b/c.key";
    // An empty value is stored as "m="; only a null value deletes a key.
    ASSERT_TRUE(WritePrivateProfileString("MAPS", "m", "", path.c_str()));
    EXPECT_EQ(ReadBytes(path), "[MAPS]\nm=\n");
}

TEST(ProfileWrite, KeepsModeOfTheFile) {
    ScratchFolder folder;
    std::string path = folder / "mode.ini";
    WriteBytes(path, "[S]\nk=1\n");
    // The write puts a new file in the old one's place, so the mode has to be carried over to it.
    // The 07777 mask below also catches set-id and sticky bits that should not appear.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(ListFolder(folder.path()), "mode.ini") << "no temporary file left";
}

TEST(ProfileWrite, ReplacesTheFileAndLeavesItAloneWhenNothingChanges) {
    ScratchFolder folder;
    std::string path = folder / "inode.ini";
    WriteBytes(path, "[S]\nk=1\n");
    ino_t first = StatOf(path).st_ino;
    // Neither storing the value already there nor deleting an absent key may replace the file, so
    // the inode must survive both calls.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("S", "x", nullptr, path.c_str()));
    EXPECT_EQ(StatOf(path).st_ino, first);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
    // The old file still exists while its replacement is being made, so the two cannot share an
    // inode number and the comparison is reliable.
    EXPECT_NE(StatOf(path).st_ino, first) << "a new file renamed into place";
}

TEST(ProfileWrite, FollowsSymbolicLinksAndKeepsThem) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir((folder / "dotfiles").c_str(), 0755), 0);
    WriteBytes(folder / "dotfiles/real.ini", "[S]\nk=1\n");
    ASSERT_EQ(symlink("dotfiles/real.ini", (folder / "hop.ini").c_str()), 0);
    // Makes a chain of two, link.ini to hop.ini to dotfiles/real.ini. The rename must land on the
    // last target, as renaming onto link.ini would turn the link into a plain file and leave
    // real.ini stale.
    ASSERT_EQ(symlink("hop.ini", (folder / "link.ini").c_str()), 0);
    std::string link = folder / "link.ini";
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", link.c_str()));
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf(folder / "hop.ini").st_mode));
    EXPECT_EQ(ReadBytes(folder / "dotfiles/real.ini"), "[S]\nk=2\n");
    EXPECT_EQ(Value("S", "k", link), "2");

    // A link to a file not made yet: the file is made where it points.
    ASSERT_EQ(symlink("dotfiles/later.ini", (folder / "dangling.ini").c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "3", (folder / "dangling.ini").c_str()));
    EXPECT_TRUE(S_ISLNK(StatOf(folder / "dangling.ini").st_mode));
    EXPECT_EQ(ReadBytes(folder / "dotfiles/later.ini"), "[S]\nk=3\n");
}

TEST(ProfileWrite, LoopOfLinksFails) {
    ScratchFolder folder;
    // The links point at each other, so following them never reaches a file; the write must give
    // up and leave both links in place.
    ASSERT_EQ(symlink("b.ini", (folder / "a.ini").c_str()), 0);
    ASSERT_EQ(symlink("a.ini", (folder / "b.ini").c_str()), 0);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (folder / "a.ini").c_str()));
    EXPECT_EQ(ListFolder(folder.path()), "a.ini b.ini");
}

struct UnwritableCase {
    const char* name;
    std::string path;     // under the test's folder unless absolute
    bool deletion_fails;  // else there is nothing to delete, which succeeds
};

// Places no write can succeed in, even as root.
TEST(ProfileWrite, UnwritablePlacesFailAndLeaveEverything) {
    ScratchFolder folder;
    WriteBytes(folder / "plain", "[S]\nk=1\n");
    ASSERT_EQ(mkdir((folder / "adir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((folder / "fifo.ini").c_str(), 0644), 0);
    // Opening a fifo for reading normally blocks until a writer comes, so that case would show a
    // mistake as a hang rather than a failed check. Under /proc the file is simply absent, which
    // makes deletion a success although creation fails.
    for (const UnwritableCase& c :
         {UnwritableCase{"FileAsFolder", "plain/x.ini", true},
          UnwritableCase{"FolderAsFile", "adir", true}, UnwritableCase{"Fifo", "fifo.ini", true},
          UnwritableCase{"TrailingSlash", "adir/", true},
          UnwritableCase{"KernelFolder", "/proc/zelta-test.ini", false}}) {
        std::string path = c.path.front() == '/' ? c.path : folder / c.path;
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", path.c_str())) << c.name;
        // A null key deletes the whole section, which takes a different route from storing a value
        // and may succeed where storing cannot.
        EXPECT_EQ(WritePrivateProfileString("S", nullptr, nullptr, path.c_str()), !c.deletion_fails)
            << c.name;
    }
    EXPECT_EQ(ListFolder(folder.path()), "adir fifo.ini plain");
    EXPECT_EQ(ListFolder(folder / "adir"), "");
    EXPECT_EQ(ReadBytes(folder / "plain"), "[S]\nk=1\n");
}

// A disk that fills up mid-write: the size limit makes write() fail.
TEST(ProfileWrite, FailedWriteLeavesOldFileAndNoTemporary) {
    ScratchFolder folder;
    std::string path = folder / "full.ini";
    const std::string before = "[S]\nk=" + std::string(100, 'x') + "\n";
    WriteBytes(path, before);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // SIGXFSZ kills the process by default; ignored, it lets write() return an error instead.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // The old file has 107 bytes and was written before the limit; the new text needs 207, so it
    // cannot fit in 64. Only the soft limit is lowered, because an unprivileged process could not
    // raise the hard one again.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = WritePrivateProfileString("S", "k", std::string(200, 'y').c_str(), path.c_str());
    // Limit and handler apply to the whole process, so both are put back before the checks, whose
    // output may itself go to a file.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(ListFolder(folder.path()), "full.ini");
    // Reads through the cache as well: the change that never reached the disk must not be served
    // from memory.
    EXPECT_EQ(Value("S", "k", path), std::string(100, 'x'));
}

TEST(ProfileCache, SeesSameSizeRewriteInTheSameInstant) {
    ScratchFolder folder;
    std::string path = folder / "cache.ini";
    for (int round = 0; round < 20; ++round) {
        // One digit keeps the file at 8 bytes, and neighbouring rounds always differ, 9 being
        // followed by 0. With inode and size equal and times possibly equal too, file status alone
        // cannot show the change.
        std::string value = std::to_string(round % 10);
        WriteBytes(path, "[S]\nk=" + value + "\n");  // in place: same inode, same size
        ASSERT_EQ(Value("S", "k", path), value) << "round " << round;
    }
}

TEST(ProfileCache, SeesReplacementAndRemoval) {
    ScratchFolder folder;
    std::string path = folder / "cache.ini";
    WriteBytes(path, "[S]\nk=1\n");
    ASSERT_EQ(Value("S", "k", path), "1");
    WriteBytes(folder / "other.ini", "[S]\nk=22\n");
    ASSERT_EQ(rename((folder / "other.ini").c_str(), path.c_str()), 0);
    EXPECT_EQ(Value("S", "k", path), "22");
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(Value("S", "k", path), "<default>");
    // A missing file still yields a snapshot to call, one that reports it does not exist.
    EXPECT_FALSE(Open(path.c_str())->exists());
}

TEST(ProfileCache, SnapshotKeepsItsVersionAndReadsSeeWrites) {
    ScratchFolder folder;
    std::string path = folder / "pin.ini";
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "old", path.c_str()));
    // Holding this pointer keeps the old version alive through both writes. It also keeps its
    // address from being reused, so the later comparison of pointers truly tells two snapshots
    // apart.
    std::shared_ptr<const Snapshot> pinned = Open(path.c_str());
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "new", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("S", "j", "added", path.c_str()));
    char out[16];
    pinned->ReadString("S", "k", "", out, sizeof out);
    EXPECT_STREQ(out, "old");
    EXPECT_EQ(pinned->FindEntry("S", "j"), nullptr);
    EXPECT_EQ(Value("S", "k", path), "new");
    EXPECT_EQ(Value("S", "j", path), "added");
    EXPECT_NE(Open(path.c_str()), pinned);
    EXPECT_EQ(Open(path.c_str()), Open(path.c_str())) << "an unchanged file is parsed once";
}

}  // namespace
}  // namespace zelta::profile
