// The order of the system calls that replace a file, what each failure
// leaves, and which temporary files of dead writers the next write clears.
#include "platform/profile/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/profile/profile.h"
#include "tests/profile/test_support.h"

namespace zelta::profile {
namespace {

using testing::ListFolder;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// The system's calls, each one recorded by name, with any one of them made
// to fail with EIO; the temporary file and the folder are told apart.
class RecordingOps : public FileOps {
  public:
    std::vector<std::string> calls;
    std::string failing;   // the recorded name of the call that fails
    std::set<pid_t> live;  // processes that exist, besides the real ones
    bool local = true;

    int CreateExclusive(const char* path, mode_t mode) override {
        if (Fails("create")) return -1;
        temp_ = System().CreateExclusive(path, mode);
        return temp_;
    }
    ssize_t Write(int fd, const void* bytes, size_t size) override {
        if (Fails("write " + Name(fd))) return -1;
        return System().Write(fd, bytes, size);
    }
    int Fchmod(int fd, mode_t mode) override {
        return Fails("fchmod " + Name(fd)) ? -1 : System().Fchmod(fd, mode);
    }
    int Fchown(int fd, uid_t owner, gid_t group) override {
        return Fails("fchown " + Name(fd)) ? -1 : System().Fchown(fd, owner, group);
    }
    int Fstat(int fd, struct stat* info) override {
        return Fails("fstat " + Name(fd)) ? -1 : System().Fstat(fd, info);
    }
    int Fsync(int fd) override { return Fails("fsync " + Name(fd)) ? -1 : System().Fsync(fd); }
    int Close(int fd) override {
        std::string name = "close " + Name(fd);
        if (fd == temp_) temp_ = -1;
        int result = System().Close(fd);
        return Fails(name) ? -1 : result;  // closed all the same, as close() does
    }
    int Rename(const char* from, const char* to) override {
        return Fails("rename") ? -1 : System().Rename(from, to);
    }
    int Unlink(const char* path) override { return Fails("unlink") ? -1 : System().Unlink(path); }
    bool ListFolder(int folder_fd, std::vector<std::string>& names) override {
        return System().ListFolder(folder_fd, names);
    }
    int StatAt(int folder_fd, const char* name, struct stat* info) override {
        return System().StatAt(folder_fd, name, info);
    }
    int UnlinkAt(int folder_fd, const char* name) override {
        calls.push_back(std::string("remove ") + name);
        return System().UnlinkAt(folder_fd, name);
    }
    bool ProcessExists(pid_t pid) override {
        return live.count(pid) > 0 || System().ProcessExists(pid);
    }
    bool IsLocalFileSystem(int) override { return local; }
    std::int64_t Now() override { return System().Now(); }

  private:
    static FileOps& System() { return SystemFileOps(); }
    std::string Name(int fd) const { return fd == temp_ ? "temporary" : "folder"; }
    bool Fails(const std::string& call) {
        // Successive writes of one file count as one.
        if (calls.empty() || calls.back() != call || !call.starts_with("write")) {
            calls.push_back(call);
        }
        if (call != failing) return false;
        errno = EIO;
        return true;
    }
    int temp_ = -1;
};

// Installs ops for profile writes for the life of the object.
class UsingOps {
  public:
    explicit UsingOps(FileOps* ops) : previous_(SetFileOps(ops)) {}
    ~UsingOps() { SetFileOps(previous_); }
    UsingOps(const UsingOps&) = delete;
    UsingOps& operator=(const UsingOps&) = delete;

  private:
    FileOps* previous_;
};

TEST(ProfileWriteOrder, TemporaryFlushedBeforeTheRenameAndTheFolderAfterIt) {
    ScratchFolder folder;
    std::string path = folder / "order.ini";
    WriteBytes(path, "[S]\nk=1\n");
    RecordingOps ops;
    UsingOps using_ops(&ops);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"create", "fchmod temporary", "fstat temporary",
                                                   "write temporary", "fsync temporary",
                                                   "close temporary", "rename", "fsync folder"}));
    EXPECT_EQ(ReadBytes(path), "[S]\nk=2\n");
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
