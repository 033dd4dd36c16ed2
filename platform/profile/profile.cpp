// The profile functions: reads through the cache, writes through an edit of
// the file's bytes that is written back atomically under the folder's lock.
#include "platform/profile/profile.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/profile/cache.h"
#include "platform/profile/edit.h"
#include "platform/profile/file_io.h"
#include "platform/profile/paths.h"
#include "platform/profile/snapshot_builder.h"

namespace zelta::profile {
namespace {

// How often a writer looks again when the file it locked for was replaced
// by a link to elsewhere in the meantime.
constexpr int kResolveAttempts = 8;

// The folder a write needs, created when missing. The user's configuration
// folder is private to the user, as such folders are.
bool EnsureFolder(const char* file, const std::string& target) {
    if (!HasFolder(file)) {
        if (!MakeFolders(ConfigFolder(), 0700)) return false;
    }
    return MakeFolders(FolderOf(target), 0777);
}

// The file's bytes for a writer: the cached copy when it is certainly
// current, so that a file read once to load it is not read again to change
// it; else the file read anew. Null when the file cannot be read.
std::shared_ptr<const std::string> BytesToEdit(const std::string& path, const std::string& target,
                                               FileRead& current) {
    if (std::optional<FileRead> known = StatRegularFile(target)) {
        if (auto cached = TakeCurrentBytes(path, known->id)) {
            current = std::move(*known);
            return cached;
        }
    }
    // An older copy is of no use to the writer: it would only be held beside
    // the file read anew.
    ForgetSnapshot(path);
    current = ReadFile(target);
    if (current.status == ReadStatus::kFailed) return nullptr;
    return std::make_shared<const std::string>(std::move(current.bytes));
}

// Whether a write may make a file where none is.
enum class Creation { kAllowed, kRefused };

// Writes updated over the file at target and caches it; the caller holds
// the folder lock. read_start: NowNs() taken before current was read.
bool ReplaceLocked(const std::string& path, const std::string& target, std::string updated,
                   const FileRead& current, int folder_fd, std::int64_t read_start) {
    if (!ReplaceFile(target, updated, current, folder_fd)) return false;
    std::optional<FileId> id = StatFile(path);
    if (id) {
        RememberSnapshot(path, *id, std::move(updated), read_start);
    } else {
        ForgetSnapshot(path);
    }
    return true;
}

// Applies the edits in order to the file at target; the caller holds the
// folder lock.
bool EditLocked(const std::string& path, const std::string& target,
                const std::vector<ProfileEdit>& edits, Creation creation, int folder_fd) {
    std::int64_t start = NowNs();
    FileRead current;
    std::shared_ptr<const std::string> before = BytesToEdit(path, target, current);
    if (!before) return false;
    if (creation == Creation::kRefused && current.status != ReadStatus::kRead) return false;
    // Written as soon as one edit changes something, as the same edits one
    // by one would write (and so make) the file, even when a later one puts
    // back what was there.
    std::optional<std::string> updated = ApplyEditsReleasing(before, edits);
    if (!updated) return true;  // also a deletion from a missing file
    return ReplaceLocked(path, target, std::move(*updated), current, folder_fd, start);
}

// Runs write(path, target, folder_fd) under the lock of the file's folder,
// once the path is resolved and stays so; creates the folder first unless
// creation is refused.
template <typename Write>
bool WriteLocked(const char* file, Creation creation, Write&& write) {
    for (int attempt = 0; attempt < kResolveAttempts; ++attempt) {
        std::string path = ResolvePath(file);
        std::string target = FollowLinks(path);
        if (target.empty() || BaseOf(target).empty()) return false;
        if (creation == Creation::kAllowed && !EnsureFolder(file, target)) return false;
        FolderLock lock(FolderOf(target));
        if (!lock.locked()) return false;
        // Another writer may have created the file, in another letter case,
        // or put a link in its place while this one waited for the lock.
        if (ResolvePath(file) != path || FollowLinks(path) != target) continue;
        RemoveStrayTemporaries(target, lock.fd());
        return write(path, target, lock.fd());
    }
    return false;
}

bool WriteEdits(const char* file, const std::vector<ProfileEdit>& edits,
                Creation creation = Creation::kAllowed) {
    return WriteLocked(file, creation,
                       [&](const std::string& path, const std::string& target, int folder_fd) {
                           return EditLocked(path, target, edits, creation, folder_fd);
                       });
}

// The edit WritePrivateProfileString makes of its arguments.
ProfileEdit EditOf(const char* section, const char* key, const char* value) {
    ProfileEdit edit;
    edit.section = section;
    if (key == nullptr) {
        edit.kind = EditKind::kDeleteSection;
    } else if (value == nullptr) {
        edit.kind = EditKind::kDeleteKey;
        edit.key = key;
    } else {
        edit.kind = EditKind::kSetValue;
        edit.key = key;
        edit.value = value;
    }
    return edit;
}

}  // namespace

std::shared_ptr<const Snapshot> Open(const char* file) {
    try {
        if (file == nullptr || file[0] == '\0') return MissingFileSnapshot();
        return CurrentSnapshot(ResolvePath(file));
    } catch (...) {
        return MissingFileSnapshot();
    }
}

int GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* out, int capacity, const char* file) {
    try {
        return Open(file)->ReadString(section, key, default_value, out, capacity);
    } catch (...) {
        return 0;  // only allocation can fail, before anything was copied
    }
}

int GetPrivateProfileInt(const char* section, const char* key, int default_value,
                         const char* file) {
    try {
        return Open(file)->ReadInt(section, key, default_value);
    } catch (...) {
        return default_value;
    }
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
    try {
        if (section == nullptr || file == nullptr || file[0] == '\0') return false;
        ProfileEdit edit = EditOf(section, key, value);
        return IsWritable(edit) && WriteEdits(file, {edit});
    } catch (...) {
        return false;
    }
}

bool WriteExistingProfileString(const char* section, const char* key, const char* value,
                                const char* file) {
    try {
        if (section == nullptr || file == nullptr || file[0] == '\0') return false;
        ProfileEdit edit = EditOf(section, key, value);
        return IsWritable(edit) && WriteEdits(file, {edit}, Creation::kRefused);
    } catch (...) {
        return false;
    }
}

bool WriteProfileBytes(const char* file, std::string_view bytes) {
    try {
        if (file == nullptr || file[0] == '\0') return false;
        return WriteLocked(file, Creation::kAllowed,
                           [&](const std::string& path, const std::string& target, int folder_fd) {
                               std::int64_t start = NowNs();
                               // The old file's mode and owner carry over; a folder or a
                               // device in its place is not replaced.
                               std::optional<FileRead> known = StatRegularFile(target);
                               if (!known && StatFile(target)) return false;
                               FileRead current = known.value_or(FileRead{});
                               return ReplaceLocked(path, target, std::string(bytes), current,
                                                    folder_fd, start);
                           });
    } catch (...) {
        return false;
    }
}

RewriteStatus RewriteProfileBytes(const char* file, const ProfileRewrite& rewrite) {
    if (file == nullptr || file[0] == '\0') return RewriteStatus::kMissing;
    RewriteStatus status = RewriteStatus::kWriteFailed;
    bool locked = false;
    WriteLocked(file, Creation::kRefused,
                [&](const std::string& path, const std::string& target, int folder_fd) {
                    locked = true;
                    std::int64_t start = NowNs();
                    FileRead current;
                    std::shared_ptr<const std::string> before = BytesToEdit(path, target, current);
                    if (!before) {
                        status = RewriteStatus::kUnreadable;
                        return false;
                    }
                    if (current.status != ReadStatus::kRead) {
                        status = RewriteStatus::kMissing;
                        return false;
                    }
                    std::optional<std::string> updated = rewrite(*before);
                    if (!updated) {
                        status = RewriteStatus::kUnchanged;
                        return true;
                    }
                    before.reset();
                    bool written =
                        ReplaceLocked(path, target, std::move(*updated), current, folder_fd, start);
                    status = written ? RewriteStatus::kWritten : RewriteStatus::kWriteFailed;
                    return written;
                });
    // No lock without a folder: a file that is not there.
    if (!locked && !StatFile(ResolvePath(file))) return RewriteStatus::kMissing;
    return status;
}

bool ProfileBatch::Add(const char* section, const char* key, const char* value) {
    if (section == nullptr || !IsWritable(EditOf(section, key, value))) return false;
    Kind kind = key == nullptr     ? Kind::kDeleteSection
                : value == nullptr ? Kind::kDeleteKey
                                   : Kind::kSetValue;
    writes_.push_back({kind, section, key == nullptr ? "" : key, value == nullptr ? "" : value});
    return true;
}

bool WritePrivateProfileBatch(const ProfileBatch& batch, const char* file) {
    try {
        if (file == nullptr || file[0] == '\0') return false;
        if (batch.empty()) return true;
        std::vector<ProfileEdit> edits;
        edits.reserve(batch.writes_.size());
        for (const ProfileBatch::Write& write : batch.writes_) {
            ProfileEdit edit;
            switch (write.kind) {
                case ProfileBatch::Kind::kSetValue:
                    edit.kind = EditKind::kSetValue;
                    break;
                case ProfileBatch::Kind::kDeleteKey:
                    edit.kind = EditKind::kDeleteKey;
                    break;
                case ProfileBatch::Kind::kDeleteSection:
                    edit.kind = EditKind::kDeleteSection;
                    break;
            }
            edit.section = write.section;
            edit.key = write.key;
            edit.value = write.value;
            edits.push_back(edit);
        }
        return WriteEdits(file, edits);
    } catch (...) {
        return false;
    }
}

}  // namespace zelta::profile
