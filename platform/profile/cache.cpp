#include "platform/profile/cache.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/profile/snapshot_builder.h"

namespace zelta::profile {
namespace {

// Files that one process reads are few; this bounds memory all the same.
constexpr std::size_t kMaxFiles = 64;

struct CachedFile {
    FileId id;
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const Snapshot> snapshot;  // null until a reader needs it
    bool settled = false;                      // id alone proves the copy current
    std::uint64_t last_use = 0;
};

class Cache {
  public:
    std::shared_ptr<const Snapshot> Current(const std::string& path);
    void Remember(const std::string& path, const FileId& id, std::string bytes,
                  std::int64_t read_start);
    void Forget(const std::string& path);
    std::shared_ptr<const std::string> TakeBytes(const std::string& path, const FileId& id);

  private:
    void Store(const std::string& path, CachedFile file);

    std::mutex mutex_;
    std::unordered_map<std::string, CachedFile> files_;
    std::uint64_t clock_ = 0;
};

// Whether a later change of the file must show in its id: the copy was taken
// after its change time had passed by more than the times' margin.
bool Settled(const std::string& path, const FileId& id, std::int64_t read_start) {
    return id.changed_ns + TimeMargin(path, id) < read_start;
}

std::shared_ptr<const Snapshot> Cache::Current(const std::string& path) {
    std::int64_t read_start = NowNs();
    std::optional<FileId> id = StatFile(path);
    if (!id) {
        Forget(path);
        return MissingFileSnapshot();
    }
    CachedFile known;  // what the cache holds for this very id, if anything
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = files_.find(path);
        if (it != files_.end() && it->second.id == *id) {
            it->second.last_use = ++clock_;
            if (it->second.settled && it->second.snapshot) return it->second.snapshot;
            known = it->second;
        }
    }
    CachedFile fresh;
    std::optional<FileId> same;  // the file's id when it holds the copy's bytes
    if (known.bytes && !known.settled) same = FileHolding(path, *known.bytes);
    if (known.bytes && known.settled) {
        fresh = std::move(known);  // current; only its parse is still to do
    } else if (same && *same == known.id) {
        fresh = std::move(known);
        fresh.settled = Settled(path, *same, read_start);
    } else {
        // Read anew, the file is not held beside an older copy.
        Forget(path);
        known = CachedFile{};
        FileRead read = ReadFile(path);
        if (read.status != ReadStatus::kRead) {
            Forget(path);
            return MissingFileSnapshot();
        }
        fresh.id = read.id;
        fresh.settled = Settled(path, read.id, read_start);
        fresh.bytes = std::make_shared<const std::string>(std::move(read.bytes));
    }
    if (!fresh.snapshot) fresh.snapshot = SnapshotBuilder::Build(fresh.bytes, true);
    std::shared_ptr<const Snapshot> result = fresh.snapshot;
    Store(path, std::move(fresh));
    return result;
}

// The bytes only: a burst of writes is not parsed after each one, the next
// read parses once.
void Cache::Remember(const std::string& path, const FileId& id, std::string bytes,
                     std::int64_t read_start) {
    CachedFile file;
    file.id = id;
    file.settled = Settled(path, id, read_start);
    file.bytes = std::make_shared<const std::string>(std::move(bytes));
    Store(path, std::move(file));
}

std::shared_ptr<const std::string> Cache::TakeBytes(const std::string& path, const FileId& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end() || !(it->second.id == id) || !it->second.settled) return nullptr;
    std::shared_ptr<const std::string> bytes = std::move(it->second.bytes);
    files_.erase(it);
    return bytes;
}

void Cache::Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
}

void Cache::Store(const std::string& path, CachedFile file) {
    std::lock_guard<std::mutex> lock(mutex_);
    file.last_use = ++clock_;
    files_[path] = std::move(file);
    if (files_.size() <= kMaxFiles) return;
    auto oldest = files_.begin();
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        if (it->second.last_use < oldest->second.last_use) oldest = it;
    }
    files_.erase(oldest);
}

Cache& TheCache() {
    static Cache* cache = new Cache();  // never destroyed: readers may run during exit
    return *cache;
}

}  // namespace

std::shared_ptr<const Snapshot> CurrentSnapshot(const std::string& path) {
    return TheCache().Current(path);
}

void RememberSnapshot(const std::string& path, const FileId& id, std::string bytes,
                      std::int64_t read_start) {
    TheCache().Remember(path, id, std::move(bytes), read_start);
}

std::shared_ptr<const std::string> TakeCurrentBytes(const std::string& path, const FileId& id) {
    return TheCache().TakeBytes(path, id);
}

void ForgetSnapshot(const std::string& path) {
    TheCache().Forget(path);
}

}  // namespace zelta::profile
