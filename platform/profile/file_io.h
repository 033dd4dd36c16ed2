// Reading a profile file whole, and replacing it atomically under a lock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelta::profile {

// What tells one version of a file from another without reading it.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;  // status change: set by the kernel on every change
    bool operator==(const FileId&) const = default;
};

// The FileId of the file at path (links followed), or nothing when there is
// no file there or it cannot be looked at.
std::optional<FileId> StatFile(const std::string& path);

enum class ReadStatus { kMissing, kRead, kFailed };

struct FileRead {
    ReadStatus status = ReadStatus::kMissing;
    std::string bytes;
    FileId id;  // set when kRead
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// The whole file. kMissing when nothing is at path; kFailed when something is
// there that cannot be read as a regular file (a folder, a device, no right
// to read, an I/O error). Never blocks on a FIFO.
FileRead ReadFile(const std::string& path);

// The id of the regular file at path when it holds exactly bytes, read a
// piece at a time so that the file is never held beside them; nothing when
// it differs, or is no regular file that can be read.
std::optional<FileId> FileHolding(const std::string& path, std::string_view bytes);

// What ReadFile gives for the regular file at path, but its bytes (status
// kRead, bytes empty); nothing when no regular file is there.
std::optional<FileRead> StatRegularFile(const std::string& path);

// An exclusive lock on a folder, held from construction to destruction.
// Writers of every file in the folder take it, in this and other processes,
// and threads of one process exclude each other as well. Where the file
// system cannot lock the folder itself, the lock is taken on the file
// kLockFileName in it.
class FolderLock {
  public:
    static constexpr const char* kLockFileName = ".zelta-profile.lock";

    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return locked_; }
    // The open folder.
    int fd() const { return folder_fd_; }

  private:
    int folder_fd_ = -1;
    int lock_fd_ = -1;
    bool locked_ = false;
};

// Replaces the file at path with bytes: writes a new file beside it, gives it
// the old file's mode and owner (when old is kRead), flushes it to disk,
// renames it over path and flushes the folder. On failure the new file is
// removed and path is untouched. REQUIRES: folder_fd is the open folder of
// path (the one a FolderLock holds).
bool ReplaceFile(const std::string& path, std::string_view bytes, const FileRead& old,
                 int folder_fd);

// Removes the temporary files that writers of path left in its folder when
// they died before renaming them (".NAME.tmp-PID-N", NAME the name of path).
// Under the folder's lock no writer is between creating its temporary and
// renaming it, yet only these go: regular files of our user with one link,
// whose process id is ours or no longer in use; where the folder is on a
// file system of another machine, only those unchanged for an hour besides.
// REQUIRES: folder_fd is the folder of path, locked by a FolderLock.
void RemoveStrayTemporaries(const std::string& path, int folder_fd);

// How long after a change of the file at path its times may still fail to
// tell that change from a later one: the tick of the clock that stamps them
// on local file systems with sub-second times, two seconds elsewhere (whole
// seconds, network file systems whose server clock may differ from ours).
std::int64_t TimeMargin(const std::string& path, const FileId& id);

// The realtime clock in nanoseconds, as file times are kept (FileOps::Now).
std::int64_t NowNs();

}  // namespace zelta::profile
