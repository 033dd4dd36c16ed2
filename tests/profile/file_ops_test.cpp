// The order of the system calls that replace a file, what each failure
// leaves, and which temporary files of dead writers the next write clears.
#include "platform/profile/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/profile/profile.h"
#include "tests/profile/recording_ops.h"
#include "tests/profile/test_support.h"

namespace zelta::profile {
namespace {

using testing::ListFolder;
using testing::ReadBytes;
using testing::RecordingOps;
using testing::ScratchFolder;
using testing::UsingOps;
using testing::WriteBytes;

TEST(ProfileWriteOrder, TemporaryFlushedBeforeTheRenameAndTheFolderAfterIt) {
    ScratchFolder folder;
    std::string path = folder / "order.ini";
    WriteBytes(path, "[S]\nk=1\n");
    RecordingOps ops;
    UsingOps using_ops(&ops);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
    EXPECT_EQ(ops.calls,
              (std::vector<std::string>{"open for reading", "create", "fchmod temporary",
                                        "fstat temporary", "write temporary", "fsync temporary",
                                        "close temporary", "rename", "fsync folder"}));
    EXPECT_EQ(ReadBytes(path), "[S]\nk=2\n");
}

// A file loaded and then changed, as a session does at its end, is read once
// while it stays as it was; a change made behind the cache's back is read.
TEST(ProfileWriteOrder, WriterUsesTheLoadedCopyWhileTheFileIsUnchanged) {
    ScratchFolder folder;
    std::string path = folder / "once.ini";
    WriteBytes(path, "[S]\nk=1\n");
    RecordingOps ops;
    ops.clock_ahead = 3'000'000'000;  // the file's times lie safely in the past
    UsingOps using_ops(&ops);
    char value[8];
    GetPrivateProfileString("S", "k", "", value, sizeof value, path.c_str());
    ASSERT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "open for reading"), 1);
    ASSERT_TRUE(WritePrivateProfileString("S", "j", "2", path.c_str()));
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "open for reading"), 1);
    EXPECT_EQ(ReadBytes(path), "[S]\nk=1\nj=2\n");

    WriteBytes(path, "[S]\nk=3\n");  // another program, a different size
    ASSERT_TRUE(WritePrivateProfileString("S", "j", "4", path.c_str()));
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "open for reading"), 2);
    EXPECT_EQ(ReadBytes(path), "[S]\nk=3\nj=4\n");
}

struct FailureCase {
    const char* call;
    bool written;  // what the write reports
};

// Every step before the rename that fails leaves the old file and no
// temporary; a folder that cannot be flushed after the rename is no failure.
TEST(ProfileWriteOrder, EachFailedStepLeavesTheOldFileAndNoTemporary) {
    for (const FailureCase& c :
         {FailureCase{"create", false}, FailureCase{"fchmod temporary", false},
          FailureCase{"write temporary", false}, FailureCase{"fsync temporary", false},
          FailureCase{"close temporary", false}, FailureCase{"rename", false},
          FailureCase{"fsync folder", true}}) {
        ScratchFolder folder;
        std::string path = folder / "fail.ini";
        WriteBytes(path, "[S]\nk=1\n");
        RecordingOps ops;
        ops.failing = c.call;
        {
            UsingOps using_ops(&ops);
            EXPECT_EQ(WritePrivateProfileString("S", "k", "2", path.c_str()), c.written) << c.call;
        }
        EXPECT_EQ(ReadBytes(path), c.written ? "[S]\nk=2\n" : "[S]\nk=1\n") << c.call;
        EXPECT_EQ(ListFolder(folder.path()), "fail.ini") << c.call;
        char value[8];
        GetPrivateProfileString("S", "k", "", value, sizeof value, path.c_str());
        EXPECT_EQ(std::string(value), c.written ? "2" : "1") << c.call;
    }
}

constexpr pid_t kLivePid = 999990;  // made to exist by the fake
constexpr pid_t kDeadPid = 999991;  // beyond the kernel's default pid_max

std::string Stray(const char* file, pid_t pid, const char* count) {
    return std::string(".") + file + ".tmp-" + std::to_string(pid) + "-" + count;
}

void SetAge(const std::string& path, int seconds) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

struct StrayCase {
    std::string name;
    bool removed;
};

TEST(ProfileStrayTemporaries, NextWriteRemovesOnlyThoseOfDeadWritersOfThatFile) {
    ScratchFolder folder;
    std::string path = folder / "f.ini";
    WriteBytes(path, "[S]\nk=1\n");
    const std::vector<StrayCase> cases = {
        {Stray("f.ini", kDeadPid, "0"), true},
        {Stray("f.ini", kDeadPid, "12"), true},
        {Stray("f.ini", getpid(), "7"), true},  // ours, while we hold the lock
        {Stray("f.ini", kLivePid, "3"), false},
        {Stray("g.ini", kDeadPid, "0"), false},
        {Stray("f.in", kDeadPid, "0"), false},
        {Stray("F.INI", kDeadPid, "0"), false},
        {".f.ini.tmp-" + std::to_string(kDeadPid), false},
        {".f.ini.tmp-" + std::to_string(kDeadPid) + "-", false},
        {".f.ini.tmp--1", false},
        {".f.ini.tmp-x1-1", false},
        {".f.ini.tmp-0-1", false},
        {".f.ini.tmp-12345678901-1", false},
        {Stray("f.ini", kDeadPid, "1") + ".bak", false},
        {Stray("f.ini", kDeadPid, "1x"), false},
        {std::string("f.ini.tmp-") + std::to_string(kDeadPid) + "-1", false},
    };
    for (const StrayCase& c : cases) WriteBytes(folder / c.name, "[S]\nk=old\n");
    // Things of that name that are no file left by a writer.
    std::string as_folder = Stray("f.ini", kDeadPid, "20");
    std::string as_link = Stray("f.ini", kDeadPid, "21");
    std::string as_second_link = Stray("f.ini", kDeadPid, "22");
    ASSERT_EQ(mkdir((folder / as_folder).c_str(), 0700), 0);
    WriteBytes(folder / "keep.txt", "mine");
    ASSERT_EQ(symlink("keep.txt", (folder / as_link).c_str()), 0);
    ASSERT_EQ(link((folder / "keep.txt").c_str(), (folder / as_second_link).c_str()), 0);

    RecordingOps ops;
    ops.live = {kLivePid};
    {
        UsingOps using_ops(&ops);
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
    }
    for (const StrayCase& c : cases) {
        EXPECT_EQ(!testing::Exists(folder / c.name), c.removed) << c.name;
    }
    EXPECT_TRUE(testing::Exists(folder / as_folder));
    EXPECT_TRUE(testing::Exists(folder / as_link));
    EXPECT_TRUE(testing::Exists(folder / as_second_link));
    EXPECT_EQ(ReadBytes(folder / "keep.txt"), "mine");
    EXPECT_EQ(ReadBytes(path), "[S]\nk=2\n");
}

// On a file system of another machine a writer there may be alive with an
// id that is free here: only files left alone for an hour go.
TEST(ProfileStrayTemporaries, ElsewhereOnlyOldOnesGo) {
    ScratchFolder folder;
    std::string path = folder / "f.ini";
    WriteBytes(path, "[S]\nk=1\n");
    std::string fresh = Stray("f.ini", kDeadPid, "0");
    std::string recent = Stray("f.ini", kDeadPid, "1");
    std::string old = Stray("f.ini", kDeadPid, "2");
    std::string old_live = Stray("f.ini", kLivePid, "3");
    for (const std::string& name : {fresh, recent, old, old_live}) WriteBytes(folder / name, "x");
    SetAge(folder / recent, 50 * 60);
    SetAge(folder / old, 61 * 60);
    SetAge(folder / old_live, 61 * 60);
    RecordingOps ops;
    ops.live = {kLivePid};
    ops.local = false;
    {
        UsingOps using_ops(&ops);
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
    }
    EXPECT_TRUE(testing::Exists(folder / fresh));
    EXPECT_TRUE(testing::Exists(folder / recent));
    EXPECT_FALSE(testing::Exists(folder / old));
    EXPECT_TRUE(testing::Exists(folder / old_live));
}

// Dies at the flush of its temporary file, the moment a kill leaves one.
class DyingOps : public RecordingOps {
  public:
    int Fsync(int fd) override {
        if (!calls.empty() && calls.back() == "write temporary") raise(SIGKILL);
        return RecordingOps::Fsync(fd);
    }
};

TEST(ProfileStrayTemporaries, WriterKilledMidWriteLeavesNothingAfterTheNextWrite) {
    ScratchFolder folder;
    std::string path = folder / "killed.ini";
    WriteBytes(path, "[S]\nk=1\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DyingOps dying;
        SetFileOps(&dying);
        WritePrivateProfileString("S", "k", "lost", path.c_str());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was to die mid-write";
    std::string left = ListFolder(folder.path());
    ASSERT_TRUE(left.starts_with(Stray("killed.ini", child, "")) && left.ends_with(" killed.ini"))
        << left;
    EXPECT_EQ(ReadBytes(path), "[S]\nk=1\n");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
    EXPECT_EQ(ListFolder(folder.path()), "killed.ini");
    EXPECT_EQ(ReadBytes(path), "[S]\nk=2\n");
}

}  // namespace
}  // namespace zelta::profile
