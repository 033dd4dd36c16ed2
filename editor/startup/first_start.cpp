/*
 * Finds out whether the configuration file is missing and, if so, lets the user pick its first
 * contents. RunFirstStart drives the steps in order: IsFirstStart decides whether to ask at all,
 * AskFirstStart turns the box's answer into a choice, and WriteFirstStart creates the file under a
 * folder lock. A failure travels as text through the error parameter until RunFirstStart shows it.
 */
#include "editor/startup/first_start.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editor/dialogs/message_box.h"
#include "hooklib/core/schema.h"
#include "platform/profile/file_io.h"
#include "platform/profile/paths.h"
#include "platform/profile/profile.h"

namespace zelta::app {
namespace {

constexpr const char* kEmptyFile = "[ZELTA]\nShowWindow=1\n";

// The folders a write of path needs, as the profile's writes make them.
bool MakeFoldersFor(const std::string& config_path, const std::string& path) {
    // The private step comes first: a folder the second call had to create would get the wider
    // 0777, less the umask.
    if (!profile::HasFolder(config_path) && !profile::MakeFolders(profile::ConfigFolder(), 0700))
        return false;
    return profile::MakeFolders(profile::FolderOf(path), 0777);
}

bool ReadExamples(const std::string& examples, std::string* bytes, std::string* error) {
    profile::FileRead read = profile::ReadFile(examples);
    if (read.status != profile::ReadStatus::kRead) {
        *error = "cannot read the example maps " + examples;
        return false;
    }
    *bytes = std::move(read.bytes);
    return true;
}

}  // namespace

bool IsFirstStart(const std::string& config_path) {
    const std::string path = profile::ResolvePath(config_path.c_str());
    struct stat info {};
    // lstat does not follow links, so a dangling link counts as an existing file. Errors other
    // than ENOENT, such as a denied folder, also mean no first start.
    return !path.empty() && lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

std::string FirstStartText(const std::string& config_file, const std::string& examples) {
    std::string text = "\r\nThere is no configuration file yet (" + config_file + ").\r\n\r\n";
    if (examples.empty()) {
        return text + "The example maps were not found; begin with an empty file.";
    }
    return text + "Begin with the example maps, or with an empty file?";
}

FirstStartChoice AskFirstStart(const std::string& config_file, const std::string& examples) {
    const std::string text = FirstStartText(config_file, examples);
    const bool offer_examples = !examples.empty();
    const std::uint16_t answer =
        ShowFittedMessageBox(kFirstStartCaption, text.c_str(),
                             offer_examples ? kFirstStartButtons : kFirstStartEmptyOnly);
    if (answer == 0) return FirstStartChoice::kClosed;
    // Button 1 means the examples only when they were offered; with the single button, the same
    // answer 1 falls through to the empty file.
    if (offer_examples && answer == 1) return FirstStartChoice::kExampleMaps;
    return FirstStartChoice::kEmptyFile;
}

bool WriteFirstStart(const std::string& config_path, FirstStartChoice choice,
                     const std::string& examples, std::string* error) {
    std::string bytes = kEmptyFile;
    // Read before any folder is made or locked, so unreadable examples leave the disk as it was.
    if (choice == FirstStartChoice::kExampleMaps && !ReadExamples(examples, &bytes, error))
        return false;
    const std::string path = profile::ResolvePath(config_path.c_str());
    if (!MakeFoldersFor(config_path, path)) {
        *error = "cannot make the folder of " + path + ": " + std::strerror(errno);
        return false;
    }
    profile::FolderLock lock(profile::FolderOf(path));
    if (!lock.locked()) {
        *error = "cannot lock the folder of " + path;
        return false;
    }
    // Looked up again under the lock, since the file may have appeared while the box was open. Any
    // status but kMissing, a failed read included, leaves it alone and counts as success.
    const profile::FileRead old = profile::ReadFile(path);
    if (old.status != profile::ReadStatus::kMissing) return true;  // made meanwhile: kept
    if (!profile::ReplaceFile(path, bytes, old, lock.fd())) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RunFirstStart(const std::string& config_path, const std::string& examples) {
    if (!IsFirstStart(config_path)) return false;
    const std::string file = profile::ResolvePath(config_path.c_str());
    const FirstStartChoice choice = AskFirstStart(file, examples);
    // Closing the box writes nothing, so the next start asks again if the file is still missing.
    if (choice == FirstStartChoice::kClosed) return true;
    std::string error;
    if (!WriteFirstStart(config_path, choice, examples, &error)) {
        std::fprintf(stderr, "zelta: %s\n", error.c_str());
        const std::string text = "\r\n" + error + ".\r\n\r\nThe editor starts without a file.";
        ShowFittedMessageBox(kFirstStartFailedCaption, text.c_str(), " I see ");
    }
    return true;
}

}  // namespace zelta::app
