// What the core reads of a configuration file: values and key listings, as
// the profile functions give them. The core never opens a file; its callers
// hand it a reader over one consistent version of the file (the library and
// the tools wrap a profile snapshot, see hooklib/library/snapshot_reader.h).
#pragma once

#include <cstddef>

namespace zelta {

class ConfigReader {
  public:
    // GetPrivateProfileString on this version of the file: a value cut to
    // capacity - 1 bytes, or with key == nullptr the section's key names,
    // each ended by a zero byte; returns the bytes copied.
    virtual int ReadString(const char* section, const char* key, const char* default_value,
                           char* out, int capacity) const = 0;
    // The length in bytes of the key's whole value, uncut; 0 when missing.
    virtual std::size_t ValueLength(const char* section, const char* key) const = 0;
    // Whether the file begins with the UTF-8 byte order mark.
    virtual bool HasByteOrderMark() const = 0;

  protected:
    ~ConfigReader() = default;
};

}  // namespace zelta
