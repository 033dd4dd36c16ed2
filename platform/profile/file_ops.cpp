/*
 * Carries out the file work of the profile code through one object that can be swapped while the
 * program runs. Functions such as ReplaceFile ask CurrentFileOps for it and then make their calls
 * on it; they get what SetFileOps last installed, or the system's own calls when that is null. The
 * only shared state is that atomic pointer, which does not own its object. Failures come back as
 * return values with the reason in errno, so a caller must read errno before making another call.
 */
#include "platform/profile/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace zelta::profile {
namespace {

class SystemOps final : public FileOps {
  public:
    int OpenForReading(const char* path) override {
        return open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    }
    int CreateExclusive(const char* path, mode_t mode) override {
        // O_EXCL makes the call fail with EEXIST when the name is taken, even by a dangling link;
        // CreateTemporary relies on that to try its next count.
        return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    ssize_t Write(int fd, const void* bytes, size_t size) override {
        return write(fd, bytes, size);
    }
    int Fchmod(int fd, mode_t mode) override { return fchmod(fd, mode); }
    int Fchown(int fd, uid_t owner, gid_t group) override { return fchown(fd, owner, group); }
    int Fstat(int fd, struct stat* info) override { return fstat(fd, info); }
    int Stat(const char* path, struct stat* info) override { return stat(path, info); }
    int Fsync(int fd) override { return fsync(fd); }
    int Close(int fd) override { return close(fd); }
    int Rename(const char* from, const char* to) override { return rename(from, to); }
    int Unlink(const char* path) override { return unlink(path); }

    bool ListFolder(int folder_fd, std::vector<std::string>& names) override {
        // The listing gets a descriptor of its own: closedir closes it.
        int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            // fdopendir takes over the descriptor only when it succeeds, so here it is still ours
            // to close.
            close(fd);
            return false;
        }
        while (dirent* item = readdir(dir)) {
            std::string name = item->d_name;
            if (name != "." && name != "..") names.push_back(std::move(name));
        }
        closedir(dir);
        return true;
    }
    int StatAt(int folder_fd, const char* name, struct stat* info) override {
        return fstatat(folder_fd, name, info, AT_SYMLINK_NOFOLLOW);
    }
    int UnlinkAt(int folder_fd, const char* name) override { return unlinkat(folder_fd, name, 0); }
    // Signal 0 checks the target without sending anything, and EPERM means the process exists but
    // belongs to another user. The id must be positive, since 0 and negative values address
    // process groups; RemoveStrayTemporaries skips those first.
    bool ProcessExists(pid_t pid) override { return kill(pid, 0) == 0 || errno == EPERM; }
    bool IsLocalFileSystem(int folder_fd) override {
        struct statfs info {};
        // A failed query counts as not local, which makes RemoveStrayTemporaries wait for a file's
        // age as well.
        return fstatfs(folder_fd, &info) == 0 && IsLocalFileSystemType(info.f_type);
    }
    std::int64_t Now() override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
};

std::atomic<FileOps*> replaced{nullptr};

}  // namespace

bool IsLocalFileSystemType(long type) {
    switch (type) {
        case EXT4_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

FileOps& SystemFileOps() {
    static SystemOps* ops = new SystemOps();  // never destroyed: writes may run during exit
    return *ops;
}

FileOps& CurrentFileOps() {
    FileOps* ops = replaced.load(std::memory_order_acquire);
    return ops != nullptr ? *ops : SystemFileOps();
}

FileOps* SetFileOps(FileOps* ops) {
    // The release half publishes the object's contents to threads that load the pointer with
    // acquire in CurrentFileOps.
    return replaced.exchange(ops, std::memory_order_acq_rel);
}

}  // namespace zelta::profile
