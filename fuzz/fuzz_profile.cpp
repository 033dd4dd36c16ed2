// The profile parser and writer on any file: parse it, write (or delete) one
// key, parse again. The write either fails and leaves the file as it was, or
// reads back as written, and every other line of the file and every other
// key's value stay as they were.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile/profile.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/zelta-fuzz-profile-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return folder;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string Trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::string Value(const zelta::profile::Snapshot& file, const std::string& section,
                  const std::string& key) {
    std::vector<char> out(4096);
    file.ReadString(section.c_str(), key.c_str(), "\x01missing", out.data(),
                    static_cast<int>(out.size()));
    return out.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // As the C interface sees them: up to the first zero byte.
    std::string section = input.ConsumeRandomLengthString(24).c_str();
    std::string key = input.ConsumeRandomLengthString(24).c_str();
    bool erase = input.ConsumeBool();
    std::string value = input.ConsumeRandomLengthString(100).c_str();
    std::string before = input.ConsumeRemainingBytesAsString();

    std::string path = Folder() + "/zelta.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
    auto old_file = zelta::profile::Open(path.c_str());
    bool written = zelta::profile::WritePrivateProfileString(
        section.c_str(), key.c_str(), erase ? nullptr : value.c_str(), path.c_str());
    std::string after = Read(path);
    if (!written) {
        if (after != before) std::abort();
        return 0;
    }
    auto new_file = zelta::profile::Open(path.c_str());

    // The key reads as written.
    std::string expected = erase ? "\x01missing" : Trimmed(value).substr(0, 4095);
    if (Value(*new_file, section, key) != expected) std::abort();

    // Every other key of the old file keeps its value.
    std::string wanted_section = Trimmed(section), wanted_key = Trimmed(key);
    for (const zelta::profile::Section& s : old_file->sections()) {
        for (const zelta::profile::Entry& e : s.entries) {
            if (SameName(s.name, wanted_section) && SameName(e.key, wanted_key)) continue;
            if (Value(*new_file, s.name, e.key) != Value(*old_file, s.name, e.key)) std::abort();
        }
    }

    // Lines that readers never see stay as they were, in their order.
    const auto& old_unparsed = old_file->unparsed();
    const auto& new_unparsed = new_file->unparsed();
    if (old_unparsed.size() != new_unparsed.size()) std::abort();
    for (std::size_t i = 0; i < old_unparsed.size(); ++i) {
        if (old_unparsed[i].second != new_unparsed[i].second) std::abort();
    }

    // Every other line is still there, in its order: the old lines, without
    // those of the key in its section, are a subsequence of the new ones.
    std::vector<int> key_lines;
    for (const zelta::profile::Section& s : old_file->sections()) {
        if (!SameName(s.name, wanted_section)) continue;
        for (const zelta::profile::Entry& e : s.entries) {
            if (SameName(e.key, wanted_key)) key_lines.push_back(e.line);
        }
    }
    // A byte order mark stays at the start and is no line of its own.
    const std::string bom = "\xef\xbb\xbf";
    bool old_bom = before.rfind(bom, 0) == 0, new_bom = after.rfind(bom, 0) == 0;
    if (old_bom != new_bom) std::abort();
    std::vector<std::string> old_lines = Lines(before.substr(old_bom ? 3 : 0));
    std::vector<std::string> new_lines = Lines(after.substr(new_bom ? 3 : 0));
    std::size_t at = 0;
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
        bool is_key_line = false;
        for (int line : key_lines) is_key_line |= line == static_cast<int>(i + 1);
        if (is_key_line) continue;
        while (at < new_lines.size() && new_lines[at] != old_lines[i]) ++at;
        if (at == new_lines.size()) std::abort();
        ++at;
    }
    return 0;
}
