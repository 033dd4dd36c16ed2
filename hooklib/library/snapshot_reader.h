// The core's ConfigReader over one parsed version of a profile file.
#pragma once

#include "hooklib/core/config_reader.h"
#include "platform/profile/profile.h"

namespace zelta {

class SnapshotReader final : public ConfigReader {
  public:
    // REQUIRES: snapshot outlives the reader.
    explicit SnapshotReader(const profile::Snapshot& snapshot) : snapshot_(snapshot) {}

    int ReadString(const char* section, const char* key, const char* default_value, char* out,
                   int capacity) const override {
        return snapshot_.ReadString(section, key, default_value, out, capacity);
    }
    std::size_t ValueLength(const char* section, const char* key) const override {
        const profile::Entry* entry = snapshot_.FindEntry(section, key);
        return entry == nullptr ? 0 : entry->value.size();
    }

    bool HasByteOrderMark() const override { return snapshot_.bytes().starts_with("\xEF\xBB\xBF"); }

  private:
    const profile::Snapshot& snapshot_;
};

}  // namespace zelta
