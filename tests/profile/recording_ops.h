// File operations for tests: the system's own, each call recorded, any one
// made to fail, and processes made to exist.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "platform/profile/file_ops.h"

namespace zelta::profile::testing {

// The system's calls, each one recorded by name, with any one of them made
// to fail with EIO; the temporary file and the folder are told apart.
class RecordingOps : public FileOps {
  public:
    std::vector<std::string> calls;
    std::string failing;   // the recorded name of the call that fails
    std::set<pid_t> live;  // processes that exist, besides the real ones
    bool local = true;
    std::int64_t clock_ahead = 0;  // nanoseconds

    int OpenForReading(const char* path) override {
        return Fails("open for reading") ? -1 : System().OpenForReading(path);
    }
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
    // Only the writer's look at its temporary file counts; a reader's look
    // at the file it opened is part of reading it.
    int Fstat(int fd, struct stat* info) override {
        if (fd != temp_) return System().Fstat(fd, info);
        return Fails("fstat temporary") ? -1 : System().Fstat(fd, info);
    }
    int Stat(const char* path, struct stat* info) override { return System().Stat(path, info); }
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
    std::int64_t Now() override { return System().Now() + clock_ahead; }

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

}  // namespace zelta::profile::testing
