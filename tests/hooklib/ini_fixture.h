// Configuration files for tests. MemoryIni is one held in memory, the way a
// core test wants it: the snapshot is built from text, no disk is involved.
// TempIni is a real file in a scratch folder of its own, for tests of what
// reads the disk (INSTALL with a path, the profile cache).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hooklib/library/snapshot_reader.h"
#include "platform/profile/snapshot_builder.h"
#include "tests/support/scratch_folder.h"

namespace zelta::testing {

class MemoryIni {
  public:
    explicit MemoryIni(std::string_view text) { Write(text); }

    // Replaces the text, as a save of the file would. A reader taken before
    // keeps reading the old version until the next Write.
    void Write(std::string_view text) {
        snapshot_ = profile::SnapshotBuilder::Build(text, /*exists=*/true);
    }
    // The core's view of the current version.
    // REQUIRES: used before the next Write.
    SnapshotReader Reader() const { return SnapshotReader(*snapshot_); }

  private:
    std::shared_ptr<const profile::Snapshot> snapshot_;
};

class TempIni {
  public:
    explicit TempIni(const std::string& text) : path_(folder_ / "zelta.ini") { Write(text); }

    void Write(const std::string& text) const { WriteFile(path_, text); }
    std::string Read() const { return ReadFile(path_); }
    const std::string& path() const { return path_; }
    const char* c_path() const { return path_.c_str(); }

  private:
    ScratchFolder folder_;
    std::string path_;
};

}  // namespace zelta::testing
