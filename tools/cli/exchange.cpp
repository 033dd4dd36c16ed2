// zelta-cli export, import and upgrade: map exchange files and the legacy
// layout, from the command line.
//
// Exit codes: 0 done; 1 refused, or nothing copied; 2 bad usage, or a file
// that cannot be read or written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/config/copy_map_section.h"
#include "editor/config/key_list.h"
#include "editor/config/map_names.h"
#include "editor/config/schema.h"
#include "editor/config/upgrade_legacy_layout.h"
#include "editor/config/write_failure.h"
#include "platform/profile/profile.h"
#include "tools/cli/commands.h"

namespace zelta::cli {

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kBadUsage = 2;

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
    for (int i = 0; i < argc; ++i) {
        std::string word = argv[i];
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
    WriteWatch() {
        previous_ = zelta::config::SetWriteFailureReporter([this](const char* file) {
            failed_ = true;
            std::fprintf(stderr, "zelta-cli: could not write to %s\n",
                         zelta::profile::ResolvePath(file).c_str());
        });
    }
    ~WriteWatch() { zelta::config::SetWriteFailureReporter(std::move(previous_)); }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;
    bool failed() const { return failed_; }

  private:
    zelta::config::WriteFailureReporter previous_;
    bool failed_ = false;
};

int Usage(const char* command, const char* usage, const std::string& error) {
    if (!error.empty()) std::fprintf(stderr, "zelta-cli %s: %s\n", command, error.c_str());
    std::fprintf(error.empty() ? stdout : stderr, "usage: zelta-cli %s %s\n", command, usage);
    return error.empty() ? kDone : kBadUsage;
}

int Refuse(const char* command, const std::string& why) {
    std::fprintf(stderr, "zelta-cli %s: %s\n", command, why.c_str());
    return kRefused;
}

bool Readable(const std::string& file) {
    std::FILE* stream = std::fopen(zelta::profile::ResolvePath(file.c_str()).c_str(), "rb");
    if (stream == nullptr) return false;
    std::fclose(stream);
    return true;
}

std::string ShownPath(const std::string& file) {
    return zelta::profile::ResolvePath(file.c_str());
}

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
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "none" : list;
}

int ReportCopy(const char* command, unsigned count, const std::string& name,
               const std::string& target, const WriteWatch& watch) {
    if (watch.failed()) return kBadUsage;
    if (count == 0) {
        return Refuse(command, "no valid key lines: \"" + name + "\" is an empty map in " +
                                   ShownPath(target));
    }
    std::printf("%u key line%s copied to \"%s\" in %s\n", count, count == 1 ? "" : "s",
                name.c_str(), ShownPath(target).c_str());
    return kDone;
}

}  // namespace

int ExportCommand(int argc, char** argv) {
    constexpr const char* kUsage = "[--ini PATH] MAP FILE [NAME]";
    Arguments arguments = ParseArguments(argc, argv);
    if (arguments.help) return Usage("export", kUsage, "");
    if (!arguments.error.empty()) return Usage("export", kUsage, arguments.error);
    if (arguments.words.size() < 2 || arguments.words.size() > 3) {
        return Usage("export", kUsage, "expects a map, a file and an optional name");
    }
    const std::string& map = arguments.words[0];
    const std::string& file = arguments.words[1];
    std::string name = arguments.words.size() == 3 ? arguments.words[2] : map;
    if (!zelta::config::IsListedMap(arguments.ini.c_str(), map.c_str())) {
        return Refuse("export", "no map named \"" + map + "\" in " + ShownPath(arguments.ini) +
                                    " (maps: " + ListedMaps(arguments.ini) + ")");
    }
    if (!zelta::config::IsStorableMapName(name.c_str()))
        return Refuse("export", BadNameReason(name));
    if (zelta::config::ReadKeyNames(arguments.ini.c_str(), map.c_str(),
                                    zelta::config::kSectionKeysCapacity)
            .empty()) {
        return Refuse("export", "map \"" + map + "\" has no keys: nothing written");
    }
    WriteWatch watch;
    unsigned count = zelta::config::CopyMapSection(arguments.ini.c_str(), map.c_str(), file.c_str(),
                                                   name.c_str());
    return ReportCopy("export", count, name, file, watch);
}

int ImportCommand(int argc, char** argv) {
    constexpr const char* kUsage = "[--ini PATH] FILE MAP [NAME]";
    Arguments arguments = ParseArguments(argc, argv);
    if (arguments.help) return Usage("import", kUsage, "");
    if (!arguments.error.empty()) return Usage("import", kUsage, arguments.error);
    if (arguments.words.size() < 2 || arguments.words.size() > 3) {
        return Usage("import", kUsage, "expects a file, a map and an optional name");
    }
    const std::string& file = arguments.words[0];
    const std::string& map = arguments.words[1];
    std::string name = arguments.words.size() == 3 ? arguments.words[2] : map;
    if (!Readable(file)) {
        std::fprintf(stderr, "zelta-cli import: cannot read %s\n", ShownPath(file).c_str());
        return kBadUsage;
    }
    if (!zelta::config::IsListedMap(file.c_str(), map.c_str())) {
        return Refuse("import", "no map named \"" + map + "\" in " + ShownPath(file) +
                                    " (maps: " + ListedMaps(file) + ")");
    }
    if (!zelta::config::IsStorableMapName(name.c_str()))
        return Refuse("import", BadNameReason(name));
    if (zelta::config::IsListedMap(arguments.ini.c_str(), name.c_str())) {
        return Refuse("import", "a map named \"" + name + "\" exists already in " +
                                    ShownPath(arguments.ini) + "; give another name");
    }
    if (zelta::config::ReadKeyNames(file.c_str(), map.c_str(), zelta::config::kSectionKeysCapacity)
            .empty()) {
        return Refuse("import", "map \"" + map + "\" has no keys: nothing imported");
    }
    WriteWatch watch;
    unsigned count = zelta::config::CopyMapSection(file.c_str(), map.c_str(), arguments.ini.c_str(),
                                                   name.c_str());
    return ReportCopy("import", count, name, arguments.ini, watch);
}

int UpgradeCommand(int argc, char** argv) {
    constexpr const char* kUsage = "[--ini PATH]";
    Arguments arguments = ParseArguments(argc, argv);
    if (arguments.help) return Usage("upgrade", kUsage, "");
    if (!arguments.error.empty()) return Usage("upgrade", kUsage, arguments.error);
    if (!arguments.words.empty()) return Usage("upgrade", kUsage, "takes no arguments");
    WriteWatch watch;
    bool converted = zelta::config::UpgradeLegacyLayout(arguments.ini.c_str());
    if (watch.failed()) return kBadUsage;
    std::printf(converted ? "%s converted to the current layout\n"
                          : "%s is not in the legacy layout: nothing to do\n",
                ShownPath(arguments.ini).c_str());
    return kDone;
}

}  // namespace zelta::cli
