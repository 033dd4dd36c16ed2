// zelta-cli export, import and upgrade: map exchange files and the legacy
// layout, from the command line.
//
// Exit codes: 0 done; 1 refused, or nothing copied; 2 bad usage, or a file
// that cannot be read or written.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "config/convert_encoding.h"
#include "config/copy_map_section.h"
#include "config/key_list.h"
#include "config/map_names.h"
#include "config/upgrade_legacy_layout.h"
#include "config/write_failure.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "tools/cli/commands.h"

namespace zelta::cli {

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kBadUsage = 2;

// ini and words are copies, so they do not depend on argv once parsing is over. words keeps the
// positional arguments in the order typed.
struct Arguments {
    std::string ini = zelta::config::kDefaultConfigFile;
    std::vector<std::string> words;
    bool help = false;
    std::string error;
};

// Takes --ini PATH (through TakeIniOption) and --help; "--" ends the options.
Arguments ParseArguments(int argc, char** argv) {
    Arguments arguments;
    const char* ini = zelta::config::kDefaultConfigFile;
    if (!TakeIniOption(argc, argv, ini)) {
        arguments.error = "--ini needs a path";
        return arguments;
    }
    arguments.ini = ini;
    bool options = true;
    // The loop goes on after an unknown option, so with several of them the last is the one
    // reported, and a later --help is still noticed.
    for (int i = 0; i < argc; ++i) {
        std::string word = argv[i];
        // After "--" each argument is a word, which lets a map name begin with a dash: "export --
        // -x out.ini" gives the words "-x" and "out.ini".
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "--help" || word == "-h")) {
            arguments.help = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            arguments.error = "unknown option " + word;
        } else {
            arguments.words.push_back(word);
        }
    }
    if (arguments.error.empty() && arguments.ini.empty()) arguments.error = "--ini needs a path";
    return arguments;
}

// Records failed writes so that the command cannot report success after one.
class WriteWatch {
  public:
    // Installs a reporter that captures this and keeps the one it replaces. The object must
    // therefore exist before the first write to be watched and stay at one address until it is
    // destroyed.
    WriteWatch() {
        previous_ = zelta::config::SetWriteFailureReporter([this](const char* file) {
            failed_ = true;
            std::fprintf(stderr, "zelta-cli: could not write to %s\n",
                         zelta::profile::ResolvePath(file).c_str());
        });
    }
    // Puts the earlier reporter back, so that none is left pointing at a destroyed object. Nested
    // watches must end in reverse order, as local variables do.
    ~WriteWatch() { zelta::config::SetWriteFailureReporter(std::move(previous_)); }
    // A copy would put the earlier reporter back a second time, while the installed one would
    // still update only the first object.
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;
    bool failed() const { return failed_; }

  private:
    zelta::config::WriteFailureReporter previous_;
    bool failed_ = false;
};

// Without an error this answers --help: usage on stdout, exit code 0. With one, both the message
// and the usage go to stderr and the code is 2.
int Usage(const char* command, const char* usage, const std::string& error) {
    if (!error.empty()) std::fprintf(stderr, "zelta-cli %s: %s\n", command, error.c_str());
    std::fprintf(error.empty() ? stdout : stderr, "usage: zelta-cli %s %s\n", command, usage);
    return error.empty() ? kDone : kBadUsage;
}

// For requests that are well formed but cannot be granted; the exit code 1 sets them apart from
// bad usage and file errors, which give 2.
int Refuse(const char* command, const std::string& why) {
    std::fprintf(stderr, "zelta-cli %s: %s\n", command, why.c_str());
    return kRefused;
}

std::string ShownPath(const std::string& file) {
    return zelta::profile::ResolvePath(file.c_str());
}

// Expects a name that was already turned down and only picks the explanation. Reserved section
// names are tested first, since such a name may satisfy the general rule about length and
// characters.
std::string BadNameReason(const std::string& name) {
    if (zelta::config::IsReservedSectionName(name.c_str())) {
        return "\"" + name + "\" is the name of a section of the file, not of a map";
    }
    return "\"" + name +
           "\" cannot be a map name (1 to 15 characters, \"+\" and 1 to 15 for "
           "a dead-key map; no [ ] = or control characters)";
}

// One line per map listed in file, for a refusal that names what is there.
std::string ListedMaps(const std::string& file) {
    std::string list;
    auto names = zelta::config::ReadKeyNames(file.c_str(), zelta::config::kSectionMaps,
                                             zelta::config::kMapListCapacity);
    // Names are read as the bytes the file holds, so those of a Windows-1252 file must be
    // converted before they reach a UTF-8 terminal.
    bool utf8 = zelta::config::EncodingOfBytes(zelta::profile::Open(file.c_str())->bytes()) ==
                zelta::TextEncoding::kUtf8;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + (utf8 ? name : zelta::Windows1252ToUtf8(name));
    }
    return list.empty() ? "none" : list;
}

int ReportCopy(const char* command, const zelta::config::MapCopy& copy, const std::string& name,
               const std::string& target, const WriteWatch& watch) {
    unsigned count = copy.valid;
    // With 10 valid lines and 7 written, this reports "3 of 10 key lines not written".
    if (copy.written < copy.valid) {
        std::fprintf(stderr, "zelta-cli %s: %u of %u key line%s not written to %s\n", command,
                     count - copy.written, count, count == 1 ? "" : "s", ShownPath(target).c_str());
    }
    // Either sign of failure is enough: the watch also catches a failed write that the line counts
    // do not show. It has printed its own message by then, so nothing is added here.
    if (watch.failed() || copy.written < copy.valid) return kBadUsage;
    // Comes after the failure checks, so a count of 0 here means that the source had no valid key
    // lines, not that writing them failed.
    if (count == 0) {
        return Refuse(command, "no valid key lines: \"" + name + "\" is an empty map in " +
                                   ShownPath(target));
    }
    std::printf("%u key line%s copied to \"%s\" in %s\n", count, count == 1 ? "" : "s",
                name.c_str(), ShownPath(target).c_str());
    return kDone;
}

// One map from one file into another, under a name of its own.
struct CopyRequest {
    // Source and target depend on the command: export copies out of the configuration file, import
    // copies into it. As built by the commands, map and name are in the terminal's UTF-8; CopyMap
    // makes a second request with both in the encoding of their files.
    const char* command;
    std::string source_file;
    std::string map;
    std::string target_file;
    std::string name;
    // Import: the name must not be a map of the target yet.
    bool new_name_only;
};

// A name typed on the terminal (UTF-8) as a file of that encoding holds it;
// nothing when Windows-1252 lacks one of its characters.
std::optional<std::string> InFileEncoding(const std::string& name, TextEncoding encoding) {
    // A UTF-8 file takes the name unchanged. For Windows-1252 a single misfit voids the whole
    // name: "é" becomes the byte 0xE9, while "ж" gives nullopt.
    if (encoding == TextEncoding::kUtf8) return name;
    zelta::Windows1252Text text = zelta::Utf8ToWindows1252(name);
    if (!text.misfits.empty()) return std::nullopt;
    return text.bytes;
}

// Names each obstacle to the copy; the exit code.
int RefuseObstacles(const CopyRequest& request,
                    const std::vector<zelta::config::CopyObstacle>& obstacles) {
    // The first obstacle decides the wording for the whole list, so obstacles must not be empty. A
    // code of 0 means that the source has bytes that are not UTF-8; any other code is a character
    // the target cannot hold.
    bool invalid = obstacles.front().what.code == 0;
    for (const zelta::config::CopyObstacle& obstacle : obstacles) {
        if (invalid) {
            std::fprintf(stderr, "%s, line %d: not valid UTF-8 in a UTF-8 file\n",
                         ShownPath(request.source_file).c_str(), obstacle.line);
        } else {
            std::fprintf(stderr, "map \"%s\", line %d: %s does not fit Windows-1252\n",
                         request.map.c_str(), obstacle.line,
                         zelta::config::DescribeMisfit(obstacle.what).c_str());
        }
    }
    if (invalid) {
        std::fprintf(stderr,
                     "zelta-cli %s: %s is a UTF-8 file with lines that are not UTF-8: "
                     "nothing copied\n",
                     request.command, ShownPath(request.source_file).c_str());
    } else {
        std::fprintf(stderr,
                     "zelta-cli %s: %s is a Windows-1252 file, which cannot hold map \"%s\": "
                     "nothing copied; zelta-cli convert --to utf-8 --ini %s makes it UTF-8\n",
                     request.command, ShownPath(request.target_file).c_str(), request.map.c_str(),
                     ShownPath(request.target_file).c_str());
    }
    return kBadUsage;
}

// Checks everything it can before the first write, so that a refused copy leaves the target alone.
// typed keeps the names as the user wrote them, for messages; request holds them as file bytes,
// for the calls that look up or write sections. Mixing the two up would miss maps whose names are
// not ASCII, or garble the messages.
int CopyMap(const CopyRequest& typed) {
    using namespace zelta::config;
    const char* command = typed.command;
    // Lets either file be missing. Import, whose source has to exist, checks that itself before
    // calling.
    if (!UsableFile(command, typed.source_file.c_str(), FileUse::kReadOrCreate) ||
        !UsableFile(command, typed.target_file.c_str(), FileUse::kReadOrCreate)) {
        return kBadUsage;
    }
    // The names as each file holds them.
    TextEncoding from = EncodingOfBytes(zelta::profile::Open(typed.source_file.c_str())->bytes());
    // A copy within one file has a single encoding. For two files, the choice for the target also
    // takes the source's encoding into account.
    TextEncoding to = SameFile(typed.source_file.c_str(), typed.target_file.c_str())
                          ? from
                          : CopyTargetEncoding(typed.target_file.c_str(), from);
    std::optional<std::string> map = InFileEncoding(typed.map, from);
    std::optional<std::string> name = InFileEncoding(typed.name, to);
    // A name with a character that Windows-1252 lacks cannot be in such a file, so this is the
    // same refusal as for an unlisted map, with exit code 1. A new name that does not fit the
    // target, below, gives 2 along with the way to convert the file.
    if (!map) {
        return Refuse(command, "no map named \"" + typed.map + "\" in " +
                                   ShownPath(typed.source_file) + ", a Windows-1252 file");
    }
    if (!name) {
        std::fprintf(stderr,
                     "zelta-cli %s: \"%s\" does not fit %s, a Windows-1252 file; "
                     "zelta-cli convert --to utf-8 --ini %s makes it UTF-8\n",
                     command, typed.name.c_str(), ShownPath(typed.target_file).c_str(),
                     ShownPath(typed.target_file).c_str());
        return kBadUsage;
    }
    // From here on, request goes to the file functions and typed to the messages.
    CopyRequest request = typed;
    request.map = *map;
    request.name = *name;
    // The refusal lists the maps that do exist, so a misspelled name can be corrected from the
    // message alone.
    if (!IsListedMap(request.source_file.c_str(), request.map.c_str())) {
        return Refuse(command, "no map named \"" + typed.map + "\" in " +
                                   ShownPath(request.source_file) +
                                   " (maps: " + ListedMaps(request.source_file) + ")");
    }
    if (!IsStorableMapName(request.name.c_str(), to))
        return Refuse(command, BadNameReason(typed.name));
    // Only import sets new_name_only. For export, a name already listed in the target does not
    // stop the copy.
    if (request.new_name_only && IsListedMap(request.target_file.c_str(), request.name.c_str())) {
        return Refuse(command, "a map named \"" + typed.name + "\" exists already in " +
                                   ShownPath(request.target_file) + "; give another name");
    }
    // Caught before writing, so that a map without keys does not get as far as the target. A map
    // whose key lines are all invalid passes this test and ends in ReportCopy with a count of 0.
    if (ReadKeyNames(request.source_file.c_str(), request.map.c_str(), kSectionKeysCapacity)
            .empty()) {
        return Refuse(command, "map \"" + typed.map + "\" has no keys: nothing copied");
    }
    std::vector<CopyObstacle> obstacles = MapCopyObstacles(
        request.source_file.c_str(), request.map.c_str(), request.target_file.c_str());
    // Gets typed rather than request, because its messages show the map's name on the terminal.
    if (!obstacles.empty()) return RefuseObstacles(typed, obstacles);
    // Must be in place before the copy and outlive the call to ReportCopy, which asks it whether a
    // write failed.
    WriteWatch watch;
    MapCopy copy = CopyMapSectionChecked(request.source_file.c_str(), request.map.c_str(),
                                         request.target_file.c_str(), request.name.c_str());
    return ReportCopy(command, copy, typed.name, request.target_file, watch);
}

// The arguments of export and import: two words and an optional name.
// Returns an exit code when the command ends here.
std::optional<int> ReadCopyArguments(const char* command, const char* usage, int argc, char** argv,
                                     Arguments& arguments) {
    // Filled through the reference even when an exit code is returned; callers use it only after
    // nullopt, when words is known to hold two or three entries.
    arguments = ParseArguments(argc, argv);
    if (arguments.help) return Usage(command, usage, "");
    if (!arguments.error.empty()) return Usage(command, usage, arguments.error);
    if (arguments.words.size() < 2 || arguments.words.size() > 3) {
        return Usage(command, usage, "expects two names and an optional third");
    }
    return std::nullopt;
}

}  // namespace

int ExportCommand(int argc, char** argv) {
    Arguments arguments;
    if (auto code =
            ReadCopyArguments("export", "[--ini PATH] MAP FILE [NAME]", argc, argv, arguments)) {
        return *code;
    }
    // The words are MAP FILE [NAME], and without NAME the map keeps its own: "export Greek
    // out.ini" copies "Greek" from the configuration file to "Greek" in out.ini.
    const auto& words = arguments.words;
    return CopyMap({"export", arguments.ini, words[0], words[1],
                    words.size() == 3 ? words[2] : words[0], false});
}

int ImportCommand(int argc, char** argv) {
    Arguments arguments;
    if (auto code =
            ReadCopyArguments("import", "[--ini PATH] FILE MAP [NAME]", argc, argv, arguments)) {
        return *code;
    }
    const auto& words = arguments.words;
    // Stricter than the check in CopyMap, which would accept a missing file. The words are FILE
    // MAP [NAME], so the exchange file becomes the source and the configuration file the target.
    if (!UsableFile("import", words[0].c_str(), FileUse::kRead)) return kBadUsage;
    return CopyMap({"import", words[0], words[1], arguments.ini,
                    words.size() == 3 ? words[2] : words[1], true});
}

int UpgradeCommand(int argc, char** argv) {
    constexpr const char* kUsage = "[--ini PATH]";
    Arguments arguments = ParseArguments(argc, argv);
    if (arguments.help) return Usage("upgrade", kUsage, "");
    if (!arguments.error.empty()) return Usage("upgrade", kUsage, arguments.error);
    if (!arguments.words.empty()) return Usage("upgrade", kUsage, "takes no arguments");
    if (!UsableFile("upgrade", arguments.ini.c_str(), FileUse::kReadOrCreate)) return kBadUsage;
    // Created before the upgrade so that it sees each failed write the upgrade reports.
    WriteWatch watch;
    bool converted = zelta::config::UpgradeLegacyLayout(arguments.ini.c_str());
    // Tested before the result is printed: after a failed write the command must not claim
    // success, whatever UpgradeLegacyLayout returned. A file that is not in the legacy layout is
    // no failure and ends with 0.
    if (watch.failed()) return kBadUsage;
    std::printf(converted ? "%s converted to the current layout\n"
                          : "%s is not in the legacy layout: nothing to do\n",
                ShownPath(arguments.ini).c_str());
    return kDone;
}

}  // namespace zelta::cli
