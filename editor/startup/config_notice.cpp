/*
 * Finds out whether the user must be told something about the configuration file, and tells it on
 * standard error and in a message box. NoticeConfigProblem looks first for a cut path or an
 * unreadable file, and only when there is neither for lines ignored on loading, so at most one box
 * appears per call. The functions that build the texts show nothing themselves.
 */
#include "editor/startup/config_notice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/load_report.h"
#include "editor/dialogs/message_box.h"
#include "platform/profile/profile.h"

namespace zelta::app {

std::string ConfigReadProblem(const std::string& config_path) {
    const std::string path = profile::ResolvePath(config_path.c_str());
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? std::string() : std::strerror(errno);
    }
    // The type is settled before open, because opening a folder for reading succeeds on Linux and
    // would hide the problem.
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    // Opening tests the actual right to read. O_NONBLOCK keeps the call from waiting if a FIFO has
    // taken the file's place since stat.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return {};
}

std::string ConfigNoticeText(const CommandLine& line) {
    const std::string path = profile::ResolvePath(line.config_path.c_str());
    std::string text;
    if (!line.config_cut.empty()) {
        text += "\r\nThe path after /I: ends at its first \"/\": \"" + line.config_cut +
                "\" was not read; Mirla uses " + path +
                " instead. Give a path with \"/\" in it with --ini.\r\n";
    }
    // Independent of the cut path above: both paragraphs can appear in one text.
    const std::string problem = ConfigReadProblem(line.config_path);
    if (!problem.empty()) {
        text += "\r\nMirla cannot read its configuration file " + path + ": " + problem +
                ".\r\n\r\nThe editor shows no maps, and nothing is written to that file.";
    }
    return text;
}

std::string LoadNoticeText(const std::string& config_path) {
    // An unreadable file is ConfigNoticeText's to explain, so no count is given for it.
    if (!ConfigReadProblem(config_path).empty()) return {};
    auto file = profile::Open(config_path.c_str());
    if (!file->exists()) return {};
    const std::size_t count = config::CountLoadProblems(*file);
    if (count == 0) return {};
    const std::string path = profile::ResolvePath(config_path.c_str());
    const std::string lines = count == 1 ? "1 line of " : std::to_string(count) + " lines of ";
    return lines + path + (count == 1 ? " is" : " are") +
           " ignored or cut; \"zelta-cli check\" lists them.";
}

bool NoticeConfigProblem(const CommandLine& line) {
    const std::string text = ConfigNoticeText(line);
    if (text.empty()) {
        const std::string load = LoadNoticeText(line.config_path);
        if (load.empty()) return false;
        std::fprintf(stderr, "zelta: %s\n", load.c_str());
        ShowFittedMessageBox(kLoadNoticeCaption, ("\r\n" + load).c_str(), kConfigNoticeButton);
        return true;
    }
    std::string one_line;
    // Flattens the box text for standard error: a run of line breaks becomes one blank and leading
    // breaks vanish, so "\r\nA.\r\n\r\nB" gives "A. B".
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!one_line.empty() && one_line.back() != ' ') one_line += ' ';
        } else {
            one_line += c;
        }
    }
    while (!one_line.empty() && one_line.back() == ' ') one_line.pop_back();
    std::fprintf(stderr, "zelta: %s\n", one_line.c_str());
    ShowFittedMessageBox(kConfigNoticeCaption, text.c_str(), kConfigNoticeButton);
    return true;
}

}  // namespace zelta::app
