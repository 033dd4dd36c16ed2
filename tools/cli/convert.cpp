// zelta-cli convert: a configuration file from Windows-1252 to UTF-8 or back.
//
// Exit codes: 0 converted, or in that encoding already; 2 bad usage, a file
// that cannot be read or written, or characters that Windows-1252 lacks
// (every one named, nothing written).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "config/convert_encoding.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "tools/cli/commands.h"

namespace zelta::cli {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 2;
constexpr char kUsage[] = "usage: zelta-cli convert --to utf-8|windows-1252 [--ini PATH]\n";

// Case does not matter, and a short spelling of each name is accepted. Anything else, the empty
// string included, gives nullopt, which ParseArguments turns into an error.
std::optional<TextEncoding> EncodingNamed(const char* name) {
    if (strcasecmp(name, "utf-8") == 0 || strcasecmp(name, "utf8") == 0) {
        return TextEncoding::kUtf8;
    }
    if (strcasecmp(name, "windows-1252") == 0 || strcasecmp(name, "cp1252") == 0) {
        return TextEncoding::kWindows1252;
    }
    return std::nullopt;
}

// An empty error means the arguments can be used; unless help is set, to then holds a value. ini
// is a bare pointer, so the string it points to must outlive this struct.
struct Arguments {
    const char* ini = config::kDefaultConfigFile;
    std::optional<TextEncoding> to;
    bool help = false;
    std::string error;
};

// Takes --ini PATH, --to NAME (or --to=NAME) and --help.
Arguments ParseArguments(int argc, char** argv) {
    Arguments arguments;
    // Runs first because it removes --ini from argc and argv; the loop below would reject it as an
    // unknown option.
    if (!TakeIniOption(argc, argv, arguments.ini)) {
        arguments.error = "--ini needs a path";
        return arguments;
    }
    // Stops at the first error, so that is the one reported, and a --help after it is not seen.
    for (int i = 0; i < argc && arguments.error.empty(); ++i) {
        const char* word = argv[i];
        const char* to = nullptr;
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            arguments.help = true;
        } else if (std::strcmp(word, "--to") == 0) {
            if (i + 1 >= argc) {
                arguments.error = "--to needs an encoding: utf-8 or windows-1252";
            } else {
                // Steps past the value so that the loop does not read it as an argument of its
                // own.
                to = argv[++i];
            }
        } else if (std::strncmp(word, "--to=", 5) == 0) {
            // 5 is the length of "--to=". With nothing after it the name is empty and is refused
            // as an unknown encoding.
            to = word + 5;
        } else {
            arguments.error = word[0] == '-' ? std::string("unknown option ") + word
                                             : std::string("unexpected argument \"") + word + "\"";
        }
        // The assignment is intended: it stores the result and tests it at once. When --to is
        // repeated with known names, the last one wins.
        if (to != nullptr && !(arguments.to = EncodingNamed(to))) {
            arguments.error =
                std::string("unknown encoding \"") + to + "\" (known: utf-8, windows-1252)";
        }
    }
    if (arguments.error.empty() && arguments.ini[0] == '\0') arguments.error = "--ini needs a path";
    // Help needs no target encoding, so a bare --help is not an error.
    if (arguments.error.empty() && !arguments.help && !arguments.to) {
        arguments.error = "--to is required";
    }
    return arguments;
}

// An empty error means the usage was asked for: it goes to stdout with exit code 0. Otherwise the
// message and the usage go to stderr with 2.
int Usage(const std::string& error) {
    if (error.empty()) {
        std::fputs(kUsage, stdout);
        return kDone;
    }
    std::fprintf(stderr, "zelta-cli convert: %s\n%s", error.c_str(), kUsage);
    return kFailed;
}

int ReportMisfits(const config::ConvertResult& result, const std::string& path) {
    for (const config::EncodingMisfit& misfit : result.misfits) {
        if (misfit.code == 0) {
            std::fprintf(stderr, "line %d: bytes that are not UTF-8 (column %zu)\n", misfit.line,
                         misfit.column);
        } else if (misfit.escaped) {
            std::fprintf(stderr, "line %d: %s does not fit Windows-1252 (written \\u{%X})\n",
                         misfit.line, config::DescribeMisfit(misfit).c_str(),
                         static_cast<unsigned>(misfit.code));
        } else {
            std::fprintf(stderr, "line %d: %s does not fit Windows-1252\n", misfit.line,
                         config::DescribeMisfit(misfit).c_str());
        }
    }
    std::fprintf(stderr,
                 "zelta-cli convert: %s not converted, nothing was written: Windows-1252 "
                 "cannot hold what the lines above hold\n",
                 path.c_str());
    return kFailed;
}

int Report(const config::ConvertResult& result, const std::string& path, TextEncoding to) {
    const char* name = config::EncodingName(to);
    switch (result.status) {
        case config::ConvertStatus::kConverted:
            std::printf("%s converted to %s\n", path.c_str(), name);
            return kDone;
        case config::ConvertStatus::kAlreadyThere:
            std::printf("%s is in %s already: nothing to convert\n", path.c_str(), name);
            return kDone;
        case config::ConvertStatus::kMisfits:
            return ReportMisfits(result, path);
        case config::ConvertStatus::kMissing:
            std::fprintf(stderr, "zelta-cli convert: cannot read %s: no such file\n", path.c_str());
            return kFailed;
        case config::ConvertStatus::kUnreadable:
            std::fprintf(stderr, "zelta-cli convert: cannot read %s\n", path.c_str());
            return kFailed;
        case config::ConvertStatus::kWriteFailed:
            std::fprintf(stderr, "zelta-cli convert: could not write to %s; it is left as it was\n",
                         path.c_str());
            return kFailed;
    }
    // Reached only if status holds none of the listed values; it counts as a failure.
    return kFailed;
}

}  // namespace

// Help is looked at before the error, so "--help --bogus" prints the usage and returns 0.
// Dereferencing arguments.to relies on ParseArguments having set an error when --to was absent.
// The resolved path is only for messages; ConvertFile gets the name as given.
int ConvertCommand(int argc, char** argv) {
    Arguments arguments = ParseArguments(argc, argv);
    if (arguments.help) return Usage("");
    if (!arguments.error.empty()) return Usage(arguments.error);
    if (!UsableFile("convert", arguments.ini, FileUse::kRead)) return kFailed;
    std::string path = profile::ResolvePath(arguments.ini);
    return Report(config::ConvertFile(arguments.ini, *arguments.to), path, *arguments.to);
}

}  // namespace zelta::cli
