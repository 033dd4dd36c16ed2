// The core's ConfigReader over one parsed version of a profile file, for the
// configuration operations that load the file as the library does.
#pragma once

#include <cstddef>

#include "hooklib/core/config_reader.h"
#include "platform/profile/profile.h"

namespace zelta::config {

class SnapshotConfigReader final : public ConfigReader {
  public:
    // REQUIRES: file outlives the reader.
    explicit SnapshotConfigReader(const profile::Snapshot& file) : file_(file) {}

    int ReadString(const char* section, const char* key, const char* default_value, char* out,
                   int capacity) const override {
        return file_.ReadString(section, key, default_value, out, capacity);
    }
    std::size_t ValueLength(const char* section, const char* key) const override {
        const profile::Entry* entry = file_.FindEntry(section, key);
        return entry == nullptr ? 0 : entry->value.size();
    }
    bool HasByteOrderMark() const override { return file_.bytes().starts_with("\xEF\xBB\xBF"); }

  private:
    const profile::Snapshot& file_;
};

}  // namespace zelta::config
