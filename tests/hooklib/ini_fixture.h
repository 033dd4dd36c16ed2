// A configuration file in a scratch folder of its own, written from text.
#pragma once

#include <string>

#include "tests/support/scratch_folder.h"

namespace zelta::testing {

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
