/*
 * Judges a file in steps from cheap to costly, and the first problem found is the answer. Kind
 * looks at the path without opening it, ReadAsText reads the bytes, and only then is the MAPS
 * section parsed. CheckExportFile runs the same steps but accepts a missing or empty file.
 */
#include "config/exchange_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/key_list.h"
#include "hooklib/core/schema.h"

namespace zelta::config {

namespace {

ExchangeFileCheck Problem(ExchangeFileProblem problem, std::string reason = {}) {
    return {problem, std::move(reason)};
}

// Reads the whole file once, looking for a zero byte.
ExchangeFileCheck ReadAsText(const char* path) {
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Problem(ExchangeFileProblem::kUnreadable, std::strerror(errno));
    struct stat info {};
    // Checks the kind again on the open descriptor, because the path may have come to name
    // something else since Kind looked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Problem(S_ISDIR(info.st_mode) ? ExchangeFileProblem::kFolder
                                             : ExchangeFileProblem::kNotAFile);
    }
    char buffer[8192];
    bool any = false;
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Taken before close, which may change errno.
            std::string reason = std::strerror(errno);
            ::close(fd);
            return Problem(ExchangeFileProblem::kUnreadable, reason);
        }
        if (got == 0) break;
        any = true;
        if (std::memchr(buffer, '\0', static_cast<std::size_t>(got)) != nullptr) {
            ::close(fd);
            return Problem(ExchangeFileProblem::kBinary);
        }
    }
    ::close(fd);
    return Problem(any ? ExchangeFileProblem::kNone : ExchangeFileProblem::kEmpty);
}

ExchangeFileCheck Kind(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0) {
        // stat follows links, so a link whose target is gone also counts as missing.
        if (errno == ENOENT) return Problem(ExchangeFileProblem::kMissing);
        return Problem(ExchangeFileProblem::kUnreadable, std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) return Problem(ExchangeFileProblem::kFolder);
    if (!S_ISREG(info.st_mode)) return Problem(ExchangeFileProblem::kNotAFile);
    return Problem(ExchangeFileProblem::kNone);
}

}  // namespace

ExchangeFileCheck CheckImportFile(const char* path) {
    ExchangeFileCheck check = Kind(path);
    if (check.problem != ExchangeFileProblem::kNone) return check;
    check = ReadAsText(path);
    if (check.problem != ExchangeFileProblem::kNone) return check;
    if (ReadKeyNames(path, kSectionMaps, kUtf8MapListCapacity).empty()) {
        return Problem(ExchangeFileProblem::kNoMaps);
    }
    return check;
}

ExchangeFileCheck CheckExportFile(const char* path) {
    ExchangeFileCheck check = Kind(path);
    // Must be settled before CheckImportFile, which reports a missing file as a problem.
    if (check.problem == ExchangeFileProblem::kMissing) return Problem(ExchangeFileProblem::kNone);
    if (check.problem != ExchangeFileProblem::kNone) return check;
    check = CheckImportFile(path);
    if (check.problem == ExchangeFileProblem::kEmpty) return Problem(ExchangeFileProblem::kNone);
    return check;
}

}  // namespace zelta::config
