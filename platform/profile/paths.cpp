/*
 * Turns the file name a caller gives into a path, and prepares paths for writing. ResolvePath
 * leaves a name containing a slash as it is; a bare name is looked up in ConfigFolder by
 * MatchInFolder, which prefers the exact spelling and then accepts another letter case.
 * FollowLinks and MakeFolders work on finished paths, the first finding the file behind symbolic
 * links, the second creating missing folders. An empty string from ResolvePath or FollowLinks
 * means there is no usable path.
 */
#include "platform/profile/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/profile/line_scan.h"
#include "platform/profile/profile.h"

namespace zelta::profile {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows when it resolves a path

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fallback size. The strings in
    // entry point into this buffer, so the folder is returned as a copy.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    return ".";
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored like an unset one, so the result does not hang on the working
    // directory.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zelta";
    return HomeFolder() + "/.config/zelta";
}

bool HasFolder(std::string_view name) {
    return name.find('/') != std::string_view::npos;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".", so the result can always be opened or
// joined to a name.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MatchInFolder(const std::string& folder, const std::string& name) {
    std::string exact = folder + "/" + name;
    struct stat info {};
    // lstat does not follow links, so even a dangling link with the exact name wins over other
    // spellings.
    if (lstat(exact.c_str(), &info) == 0) return exact;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return exact;
    std::string best;
    while (dirent* item = readdir(dir.get())) {
        std::string_view candidate = item->d_name;
        if (!SameName(candidate, name)) continue;
        // Keeps the smallest name in byte order, so the choice does not depend on the order of the
        // listing: "App.ini" beats "app.ini".
        if (!best.empty() && candidate >= best) continue;
        if (IsRegularFile(folder + "/" + std::string(candidate))) best = candidate;
    }
    return best.empty() ? exact : folder + "/" + best;
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        // The spare byte reveals truncation: a result that fills the buffer may be cut short and
        // is refused below. Some links, such as those in /proc, report size 0, hence PATH_MAX.
        std::vector<char> target(
            static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return "";
        std::string next(target.data(), static_cast<std::size_t>(length));
        // A relative target counts from the folder of the link, not the working directory: "/a/b"
        // pointing to "c" becomes "/a/c".
        current =
            (next.front() == '/' || !HasFolder(current)) ? next : FolderOf(current) + "/" + next;
    }
    return "";
}

bool MakeFolders(const std::string& folder, mode_t mode) {
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    std::string parent = FolderOf(folder);
    // Parents are made first, and the recursion ends at "." or "/", or at a folder that already
    // exists.
    if (parent != folder && parent != "." && parent != "/" && !MakeFolders(parent, mode)) {
        return false;
    }
    // EEXIST can mean that another process made the folder after the first stat; the second stat
    // confirms that it is a folder and no other file.
    if (mkdir(folder.c_str(), mode) == 0 || errno == EEXIST) {
        return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

std::string ResolvePath(const char* file) {
    try {
        if (file == nullptr || file[0] == '\0') return "";
        if (HasFolder(file)) return file;
        return MatchInFolder(ConfigFolder(), file);
    } catch (...) {
        return "";
    }
}

}  // namespace zelta::profile
