// Character devices of a test's own, made in its scratch folder with the
// numbers of the system's /dev/null or /dev/zero, so that a command that
// wrongly writes to or replaces a device harms only the test's copy.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <string>

namespace zelta::testing {

// The devices a test may copy.
enum class Device { kNull, kZero };

// Makes a character device at path with the numbers of the system's device
// (1,3 for null, 1,5 for zero, as Linux numbers them). Returns 0, or the
// errno of mknod: EPERM without the right to make devices (not root, or in
// a user namespace), in which case nothing is at path.
inline int MakeDevice(const std::string& path, Device device) {
    dev_t numbers = makedev(1, device == Device::kNull ? 3 : 5);
    return ::mknod(path.c_str(), S_IFCHR | 0666, numbers) == 0 ? 0 : errno;
}

// Whether path is still a character device of those numbers.
inline bool IsDevice(const std::string& path, Device device) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == makedev(1, device == Device::kNull ? 3 : 5);
}

}  // namespace zelta::testing
