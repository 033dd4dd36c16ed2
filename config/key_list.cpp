#include "config/key_list.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/profile/profile.h"

namespace zelta::config {

namespace {

// Whether section holds a key spelled exactly like name (letter case aside).
bool HasExactKey(const char* file, const char* section, const std::string& name) {
    auto snapshot = profile::Open(file);
    const profile::Entry* entry = snapshot->FindEntry(section, name.c_str());
    return entry != nullptr && entry->key.size() == name.size();
}

}  // namespace

std::vector<std::string> ReadKeyNames(const char* file, const char* section, int capacity) {
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
    int length =
        profile::GetPrivateProfileString(section, nullptr, "", buffer.get(), capacity, file);
    std::vector<std::string> names;
    for (int at = 0; at < length && buffer[at] != '\0';) {
        names.emplace_back(buffer.get() + at);
        at += static_cast<int>(names.back().size()) + 1;
    }
    // A list that filled its buffer may end in a cut name.
    bool may_be_cut = length >= capacity - 2;
    if (may_be_cut && !names.empty()) {
        const std::string& last = names.back();
        bool listed_before = std::find(names.begin(), names.end() - 1, last) != names.end() - 1;
        if (listed_before || !HasExactKey(file, section, last)) names.pop_back();
    }
    return names;
}

}  // namespace zelta::config
