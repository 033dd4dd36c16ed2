/*
 * Moves whole files between disk and memory for the profile tests and makes up random ini text for
 * them. Reads and writes use binary streams, so zero bytes and line breaks pass unchanged, and the
 * listing and the stat call let a test compare what is on disk before and after an operation. The
 * generator draws its randomness from the caller's engine alone, so one build repeats a file from
 * the same engine state.
 */
#include "tests/profile/test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/profile/line_scan.h"

namespace zelta::profile::testing {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened reads as "", the same as an empty one; Exists tells the two
    // apart.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open too, because writing to an unopened stream leaves it in the failed
    // state.
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    // access follows symbolic links, so a link whose target is gone counts as absent.
    return access(path.c_str(), F_OK) == 0;
}

std::string ListFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* item = readdir(dir)) {
            std::string name = item->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting lets a test compare the listing with a fixed string.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    // lstat describes a symbolic link itself, not the file it points to.
    if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
    return info;
}

std::string RandomFile(std::mt19937& random) {
    static const char* const kNames[] = {"a", "A", "b", "S", "s", "T", "Maps", "\xE9"};
    static const char* const kBlanks[] = {"", " ", "\t", "  \t"};
    static const char* const kJunk[] = {"junk", "x\0y", "\xFF\xFE", "=", " =v", "\r", "]"};
    static const char* const kBreaks[] = {"\n", "\r\n", "\n", "\r\n"};
    auto pick = [&random](const auto& items) {
        return std::string(items[random() % std::size(items)]);
    };
    std::string file = random() % 4 == 0 ? std::string(kByteOrderMark) : "";
    // Gives 0 to 13 lines; with 0 the file is empty or holds just the byte order mark.
    int lines = static_cast<int>(random() % 14);
    for (int i = 0; i < lines; ++i) {
        std::string line;
        // Two of the six cases make a key line, so entries turn up twice as often as headers or
        // comments.
        switch (random() % 6) {
            case 0:
                line = pick(kBlanks) + "[" + pick(kBlanks) + pick(kNames) +
                       (random() % 5 ? "]" : "") + (random() % 4 ? "" : pick(kJunk));
                break;
            case 1:
            case 2:
                line = pick(kBlanks) + pick(kNames) + pick(kBlanks) + "=" + pick(kBlanks) +
                       (random() % 3 ? pick(kNames) : pick(kJunk)) + pick(kBlanks);
                break;
            case 3:
                line = pick(kBlanks) + (random() % 2 ? ";" : "#") + pick(kNames) + "=1";
                break;
            case 4:
                line = pick(kBlanks);
                break;
            default:
                line = pick(kJunk);
        }
        file += line;
        // The engine is asked only at the last line, which goes without a break about half the
        // time.
        if (i + 1 < lines || random() % 2) file += pick(kBreaks);
    }
    return file;
}

}  // namespace zelta::profile::testing
