#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/profile/profile.h"
#include "tools/cli/commands.h"

namespace zelta::cli {

namespace {

const char* NotAFile(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a named pipe, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    return S_ISREG(mode) ? nullptr : "it is not a plain file";
}

}  // namespace

std::string UnusableFile(const std::string& path, bool missing_ok) {
    // Looked at before it is opened: opening a device may have effects, and
    // a FIFO opened for reading waits for a writer.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        // Nothing there (a write will say if it cannot make the file).
        if ((errno == ENOENT || errno == ENOTDIR) && missing_ok) return "";
        return std::strerror(errno);
    }
    if (const char* why = NotAFile(info.st_mode)) return why;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    // It may have been replaced since the look.
    const char* why = fstat(fd, &info) != 0 ? std::strerror(errno) : NotAFile(info.st_mode);
    close(fd);
    return why != nullptr ? why : "";
}

bool UsableFile(const char* command, const char* file, FileUse use) {
    std::string path = profile::ResolvePath(file);
    std::string why = UnusableFile(path, use == FileUse::kReadOrCreate);
    if (why.empty()) return true;
    std::fprintf(stderr, "zelta-cli %s: %s %s: %s\n", command,
                 use == FileUse::kRead ? "cannot read" : "cannot use", path.c_str(), why.c_str());
    return false;
}

}  // namespace zelta::cli
