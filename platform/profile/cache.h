// The parsed copies of profile files, checked against the file on each use.
//
// A cached copy is used while the file's identity (device, inode, size,
// modification and status-change times) is unchanged. File times have a
// coarse granularity, so a change made within the same tick as the copy
// could keep every one of them; until the file's status-change time lies
// safely (TimeMargin) in the past of a read, the copy is also compared byte
// for byte with the file before it is used.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/profile/file_io.h"
#include "platform/profile/profile.h"

namespace zelta::profile {

// The current version of the file at path, from the cache when still valid.
// A file that is missing or cannot be read gives MissingFileSnapshot().
std::shared_ptr<const Snapshot> CurrentSnapshot(const std::string& path);

// Records what a writer just put at path, in place of the copy it replaced;
// it is parsed when a reader first needs it. read_start: NowNs() taken
// before the writer read the file.
void RememberSnapshot(const std::string& path, const FileId& id, std::string bytes,
                      std::int64_t read_start);

// The bytes cached for path when they are certainly those of the file with
// that id (the copy has that id and is settled), else null. The cache lets
// go of them and of their parse, so that a writer editing the bytes holds
// the file only once besides its result, and can drop them once it has that
// result; the writer remembers what it writes, and a reader after a failed
// write reads the file again.
std::shared_ptr<const std::string> TakeCurrentBytes(const std::string& path, const FileId& id);

// Drops what is cached for path.
void ForgetSnapshot(const std::string& path);

}  // namespace zelta::profile
