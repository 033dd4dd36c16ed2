#include "platform/profile/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <vector>

#include "common/unique_fd.h"
#include "platform/profile/file_ops.h"
#include "platform/profile/paths.h"

namespace zelta::profile {
namespace {

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileId IdOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim),
            Nanoseconds(info.st_ctim)};
}

bool WriteAll(FileOps& ops, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ops.Write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// ".NAME.tmp-": how the temporary files of the file NAME begin; the writer's
// process id and a count follow.
std::string TemporaryPrefix(const std::string& base) {
    return "." + base + std::string(kTemporaryMark);
}

// A fresh file beside path, named so that no two writers pick the same.
int CreateTemporary(FileOps& ops, const std::string& path, std::string& temp_path) {
    static std::atomic<unsigned> counter{0};
    std::string stem =
        FolderOf(path) + "/" + TemporaryPrefix(BaseOf(path)) + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = stem + "-" + std::to_string(counter.fetch_add(1));
        int fd = ops.CreateExclusive(temp_path.c_str(), 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool FillTemporary(FileOps& ops, int fd, std::string_view bytes, const FileRead& old) {
    if (old.status == ReadStatus::kRead) {
        if (ops.Fchmod(fd, old.mode & 07777) != 0) return false;
        struct stat info {};
        // Keeping the owner needs privileges a user may lack; the mode is
        // what matters for access, so a refused chown is no failure.
        if (ops.Fstat(fd, &info) == 0 && (info.st_uid != old.owner || info.st_gid != old.group)) {
            [[maybe_unused]] int refused = ops.Fchown(fd, old.owner, old.group);
        }
    }
    // The data must be on disk before the rename can make it the file.
    return WriteAll(ops, fd, bytes) && ops.Fsync(fd) == 0;
}

// The process id in a name "PREFIX<pid>-<count>", or 0 when the name is not
// one of a temporary file of that prefix.
pid_t TemporaryWriter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return 0;
    std::string_view rest = name.substr(prefix.size());
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()) {
        return 0;
    }
    auto digits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dash)) pid = pid * 10 + (c - '0');
    return pid;
}

// How old a temporary file on a file system of another machine must be
// before it counts as abandoned: its writer may run there, where our process
// ids mean nothing, with a lock that may not reach us.
constexpr std::int64_t kForeignAge = 3600LL * 1000000000;

}  // namespace

void RemoveStrayTemporaries(const std::string& path, int folder_fd) {
    FileOps& ops = CurrentFileOps();
    std::string prefix = TemporaryPrefix(BaseOf(path));
    std::vector<std::string> names;
    if (!ops.ListFolder(folder_fd, names)) return;
    bool local = ops.IsLocalFileSystem(folder_fd);
    pid_t self = getpid();
    for (const std::string& name : names) {
        pid_t writer = TemporaryWriter(name, prefix);
        if (writer <= 0) continue;
        struct stat info {};
        if (ops.StatAt(folder_fd, name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_nlink != 1 || info.st_uid != geteuid()) {
            continue;
        }
        // Our own writers hold the folder's lock while their temporary
        // exists, as we hold it now; another live process keeps its file,
        // even when it only reuses the id of the one that left it.
        if (writer != self && ops.ProcessExists(writer)) continue;
        if (!local && Nanoseconds(info.st_mtim) + kForeignAge > ops.Now()) continue;
        ops.UnlinkAt(folder_fd, name.c_str());
    }
}

namespace {}  // namespace

std::optional<FileId> StatFile(const std::string& path) {
    struct stat info {};
    if (CurrentFileOps().Stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdOf(info);
}

std::optional<FileRead> StatRegularFile(const std::string& path) {
    struct stat info {};
    if (CurrentFileOps().Stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    FileRead result;
    result.status = ReadStatus::kRead;
    result.id = IdOf(info);
    result.mode = info.st_mode;
    result.owner = info.st_uid;
    result.group = info.st_gid;
    return result;
}

FileRead ReadFile(const std::string& path) {
    FileRead result;
    FileOps& ops = CurrentFileOps();
    UniqueFd fd(ops.OpenForReading(path.c_str()));
    if (fd.get() < 0) {
        result.status = (errno == ENOENT) ? ReadStatus::kMissing : ReadStatus::kFailed;
        return result;
    }
    result.status = ReadStatus::kFailed;
    struct stat info {};
    if (ops.Fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return result;
    result.id = IdOf(info);
    result.mode = info.st_mode;
    result.owner = info.st_uid;
    result.group = info.st_gid;
    result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return result;
        }
        if (got == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    result.status = ReadStatus::kRead;
    return result;
}

std::optional<FileId> FileHolding(const std::string& path, std::string_view bytes) {
    FileOps& ops = CurrentFileOps();
    UniqueFd fd(ops.OpenForReading(path.c_str()));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (ops.Fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    char buffer[65536];
    std::size_t at = 0;
    for (;;) {
        ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        auto size = static_cast<std::size_t>(got);
        if (bytes.substr(at, size) != std::string_view(buffer, size)) return std::nullopt;
        at += size;
    }
    if (at != bytes.size()) return std::nullopt;
    return IdOf(info);
}

namespace {

bool LockExclusive(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
    folder_fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) return;
    if (LockExclusive(folder_fd_)) {
        locked_ = true;
        return;
    }
    // Network file systems lock through byte ranges, which a folder opened
    // for reading cannot hold; every writer there fails alike and meets
    // the others at this file instead.
    lock_fd_ = open((folder + "/" + kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    locked_ = lock_fd_ >= 0 && LockExclusive(lock_fd_);
}

FolderLock::~FolderLock() {
    // Closing the descriptor releases the lock.
    if (lock_fd_ >= 0) close(lock_fd_);
    if (folder_fd_ >= 0) close(folder_fd_);
}

bool ReplaceFile(const std::string& path, std::string_view bytes, const FileRead& old,
                 int folder_fd) {
    FileOps& ops = CurrentFileOps();
    std::string temp_path;
    int fd = CreateTemporary(ops, path, temp_path);
    if (fd < 0) return false;
    bool written = FillTemporary(ops, fd, bytes, old);
    // A failed close can mean lost data.
    written = ops.Close(fd) == 0 && written;
    if (!written || ops.Rename(temp_path.c_str(), path.c_str()) != 0) {
        ops.Unlink(temp_path.c_str());
        return false;
    }
    // The rename is done and visible; a folder that cannot be flushed (some
    // file systems refuse it) leaves only its durability in doubt.
    ops.Fsync(folder_fd);
    return true;
}

std::int64_t TimeMargin(const std::string& path, const FileId& id) {
    constexpr std::int64_t kCoarse = 2'000'000'000;
    // The kernel stamps files from a clock that advances in ticks of at most
    // 10 ms (HZ >= 100).
    constexpr std::int64_t kFine = 20'000'000;
    if (id.changed_ns % 1'000'000'000 == 0) return kCoarse;  // likely whole seconds
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) return kCoarse;
    return IsLocalFileSystemType(info.f_type) ? kFine : kCoarse;
}

std::int64_t NowNs() {
    return CurrentFileOps().Now();
}

}  // namespace zelta::profile
