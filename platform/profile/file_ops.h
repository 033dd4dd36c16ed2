// The system calls with which a profile file is looked at, opened for
// reading and replaced, and stray temporary files are cleared, behind an
// interface so that tests can watch their order, make any one of them fail
// and give files the times of a coarse clock.
//
// Every function returns what the system call it stands for returns, and
// leaves errno set as it does.
//
// Thread safety: SetFileOps may be called while no write is in progress;
// CurrentFileOps from any thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelta::profile {

class FileOps {
  public:
    virtual ~FileOps() = default;

    // open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY): never waits
    // for the writer of a FIFO.
    virtual int OpenForReading(const char* path) = 0;
    // open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)
    virtual int CreateExclusive(const char* path, mode_t mode) = 0;
    virtual ssize_t Write(int fd, const void* bytes, size_t size) = 0;
    virtual int Fchmod(int fd, mode_t mode) = 0;
    virtual int Fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual int Fstat(int fd, struct stat* info) = 0;
    // stat(path, info): links followed.
    virtual int Stat(const char* path, struct stat* info) = 0;
    virtual int Fsync(int fd) = 0;
    virtual int Close(int fd) = 0;
    virtual int Rename(const char* from, const char* to) = 0;
    virtual int Unlink(const char* path) = 0;

    // The names in the open folder (without "." and ".."); false when it
    // cannot be listed.
    virtual bool ListFolder(int folder_fd, std::vector<std::string>& names) = 0;
    // fstatat(folder_fd, name, info, AT_SYMLINK_NOFOLLOW)
    virtual int StatAt(int folder_fd, const char* name, struct stat* info) = 0;
    // unlinkat(folder_fd, name, 0)
    virtual int UnlinkAt(int folder_fd, const char* name) = 0;
    // Whether a process of that id may exist on this machine: kill(pid, 0)
    // succeeds or is refused for lack of rights.
    virtual bool ProcessExists(pid_t pid) = 0;
    // Whether the open folder lies on a file system of this machine, where a
    // lock and a process id mean the same to every writer.
    virtual bool IsLocalFileSystem(int folder_fd) = 0;
    // The realtime clock in nanoseconds.
    virtual std::int64_t Now() = 0;
};

// Whether a file system type (statfs f_type) keeps its files on this machine
// with sub-second times: the common disk and memory file systems.
bool IsLocalFileSystemType(long type);

// The system's own calls.
FileOps& SystemFileOps();

// The operations profile writes use: SystemFileOps() unless replaced.
FileOps& CurrentFileOps();

// Makes writes use ops (nullptr: the system's calls again); returns what
// was in use before. ops must outlive its use.
FileOps* SetFileOps(FileOps* ops);

}  // namespace zelta::profile
