// A configuration file in a temporary folder, written from text.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace zelta::testing {

class TempIni {
public:
    explicit TempIni(const std::string& text) {
        char pattern[] = "/tmp/zelta-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/zelta.ini";
        Write(text);
    }
    ~TempIni() {
        std::string command = "rm -rf '" + dir_ + "'";
        if (std::system(command.c_str()) != 0) std::perror("rm");
    }
    void Write(const std::string& text) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    const std::string& path() const { return path_; }
    const char* c_path() const { return path_.c_str(); }

private:
    std::string dir_;
    std::string path_;
};

}  // namespace zelta::testing
