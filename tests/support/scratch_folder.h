// A folder of its own for each test, with helpers to write and read files.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/profile/profile.h"

namespace zelta::testing {

// Sets (or, with nullptr, unsets) an environment variable for the life of
// the object, then puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh folder under the temporary folder ($TMPDIR, else /tmp), removed
// with all it holds. While it lives, bare file names resolve to a
// configuration folder inside it (XDG_CONFIG_HOME is path()/config); the
// variable is restored afterwards. Throws when the folder cannot be made.
class ScratchFolder {
  public:
    ScratchFolder() : path_(Make()), config_home_("XDG_CONFIG_HOME", (path_ / "config").c_str()) {}
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    static std::filesystem::path Make() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelta-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder " + pattern + ": " +
                                     std::strerror(errno));
        }
        return pattern;
    }

    std::filesystem::path path_;
    ScopedEnv config_home_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The key names of a section, in file order.
inline std::vector<std::string> Keys(const std::string& file, const char* section) {
    std::vector<std::string> keys;
    auto snapshot = profile::Open(file.c_str());
    if (const profile::Section* found = snapshot->FindSection(section)) {
        for (const profile::Entry& entry : found->entries) keys.push_back(entry.key);
    }
    return keys;
}

inline std::string Value(const std::string& file, const char* section, const char* key) {
    char value[256];
    profile::GetPrivateProfileString(section, key, "<missing>", value, sizeof value, file.c_str());
    return value;
}

inline bool HasSection(const std::string& file, const char* section) {
    return profile::Open(file.c_str())->FindSection(section) != nullptr;
}

}  // namespace zelta::testing
