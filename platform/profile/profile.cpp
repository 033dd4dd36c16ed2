// The profile functions: reads through the cache, writes through an edit of
// the file's bytes that is written back atomically under the folder's lock.
#include "platform/profile/profile.h"

#include <string_view>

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

// Applies the edit to the file at target; the caller holds the folder lock.
bool EditLocked(const std::string& path, const std::string& target, const ProfileEdit& edit,
                int folder_fd) {
    std::int64_t start = NowNs();
    FileRead current = ReadFile(target);
    if (current.status == ReadStatus::kFailed) return false;
    std::string updated = ApplyEdit(current.bytes, edit);
    if (updated == current.bytes) return true;  // also a deletion from a missing file
    if (!ReplaceFile(target, updated, current, folder_fd)) return false;
    std::optional<FileId> id = StatFile(path);
    if (id) {
        RememberSnapshot(path, *id, std::move(updated), start);
    } else {
        ForgetSnapshot(path);
    }
    return true;
}

bool WriteEdit(const char* file, const ProfileEdit& edit) {
    for (int attempt = 0; attempt < kResolveAttempts; ++attempt) {
        std::string path = ResolvePath(file);
        std::string target = FollowLinks(path);
        if (target.empty() || BaseOf(target).empty() || !EnsureFolder(file, target)) return false;
        FolderLock lock(FolderOf(target));
        if (!lock.locked()) return false;
        // Another writer may have created the file, in another letter case,
        // or put a link in its place while this one waited for the lock.
        if (ResolvePath(file) != path || FollowLinks(path) != target) continue;
        RemoveStrayTemporaries(target, lock.fd());
        return EditLocked(path, target, edit, lock.fd());
    }
    return false;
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
        return IsWritable(edit) && WriteEdit(file, edit);
    } catch (...) {
        return false;
    }
}

}  // namespace zelta::profile
