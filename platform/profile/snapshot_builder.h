// Building a Snapshot from a file's bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/profile/profile.h"

namespace zelta::profile {

class SnapshotBuilder {
  public:
    // The parsed file; exists() tells whether the bytes came from a file that
    // was there and could be read.
    static std::shared_ptr<const Snapshot> Build(std::string_view bytes, bool exists);
    // The same on bytes that the snapshot then shares instead of copying.
    static std::shared_ptr<const Snapshot> Build(std::shared_ptr<const std::string> bytes,
                                                 bool exists);
};

// The snapshot of a file that is not there: no sections, every read its
// default. Shared, never changes.
std::shared_ptr<const Snapshot> MissingFileSnapshot();

}  // namespace zelta::profile
