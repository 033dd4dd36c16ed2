// How often a process woke: the context switches of all its threads, read
// from /proc. Counting them says whether something polls, without timing.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace zelta::testing {

// ThreadSanitizer's runtime keeps a thread of its own in the process that
// wakes several times a second: under it the count says nothing.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kRuntimeWakes = true;
#else
inline constexpr bool kRuntimeWakes = false;
#endif

// Voluntary and involuntary context switches of every thread of pid, or -1.
inline long ContextSwitches(pid_t pid) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return -1;
    long total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            std::size_t colon = line.find(':');
            if (line.find("ctxt_switches:") != std::string::npos && colon != std::string::npos)
                total += std::atol(line.c_str() + colon + 1);
        }
    }
    closedir(dir);
    return total;
}

}  // namespace zelta::testing
