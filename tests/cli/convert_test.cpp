// zelta-cli convert: what it writes, what it refuses, and how it says so.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

// Carries the error output as well, since that is where convert explains what it refuses.
struct ConvertRun {
    int code;
    std::string out;
    std::string errors;
};

// zelta-cli convert ARGS --ini FILE, after the shell commands in prefix.
ConvertRun Convert(const ScratchFolder& folder, const std::string& args,
                   const std::string& prefix = "") {
    std::string dir = folder.path().string();
    // The prefix runs in the same shell as the program, so a trap or ulimit set there is in force
    // for it. It has to end with a separator such as "; ".
    std::string command = prefix + "'" + CliPath() + "' convert " + args + " --ini '" + dir +
                          "/zelta.ini' >'" + dir + "/stdout.txt' 2>'" + dir + "/stderr.txt'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir + "/stdout.txt"),
            ReadFile(dir + "/stderr.txt")};
}

// The literal is split after \xe7 because a hex escape takes every hex digit that follows, and the
// "a" of "ais" is one. The written escapes \s and \233 are plain ASCII and have to come through a
// conversion unchanged.
const std::string kWindows1252 =
    "; caf\xe9\r\n[MAPS]\r\nFran\xe7"
    "ais=\r\n[Fran\xe7"
    "ais]\r\n30_A=\xe4\\s\\233\r\n";
// The exact counterpart of kWindows1252. Converting to UTF-8 appends a blank line and a [ZELTA]
// section with the Encoding line, using the file's CRLF line ends; converting back has to remove
// all of that again.
const std::string kUtf8 =
    "; caf\xc3\xa9\r\n[MAPS]\r\nFran\xc3\xa7"
    "ais=\r\n[Fran\xc3\xa7"
    "ais]\r\n30_A=\xc3\xa4\\s\\233\r\n\r\n[ZELTA]\r\nEncoding=UTF-8\r\n";

// Covers both directions, files that are already in the wanted encoding, and marks that disagree
// or are unknown. A byte order mark beats the Encoding line beside it, so that file is converted
// from UTF-8 and loses both marks.
TEST(Convert, ConvertsAndSaysWhetherItHadTo) {
    struct Case {
        const char* name;
        std::string before;
        const char* to;
        std::string after;
        const char* says;
    } cases[] = {
        {"to UTF-8", kWindows1252, "utf-8", kUtf8, "converted to UTF-8"},
        {"back", kUtf8, "windows-1252", kWindows1252, "converted to Windows-1252"},
        {"UTF-8 already", kUtf8, "UTF-8", kUtf8, "is in UTF-8 already"},
        {"Windows-1252 already", kWindows1252, "--to=Windows-1252", kWindows1252,
         "is in Windows-1252 already"},
        {"a mark and a conflicting Encoding line",
         "\xef\xbb\xbf[ZELTA]\nEncoding=Windows-1252\nSelected=1\n", "windows-1252",
         "[ZELTA]\nSelected=1\n", "converted to Windows-1252"},
        {"an unknown Encoding value", "[ZELTA]\nEncoding=latin9\n", "utf-8",
         "[ZELTA]\nEncoding=UTF-8\n", "converted to UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        WriteFile(folder / "zelta.ini", c.before);
        // A case gives either a bare encoding, where "utf-8" becomes "--to utf-8", or a whole
        // option such as "--to=Windows-1252", which is passed on untouched to try the form with
        // the equals sign.
        std::string to = std::string(c.to).starts_with("--") ? c.to : "--to " + std::string(c.to);
        ConvertRun run = Convert(folder, to);
        EXPECT_EQ(run.code, 0) << run.errors;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // Compared byte for byte; where no conversion was needed, before and after are the same
        // string.
        EXPECT_EQ(ReadFile(folder / "zelta.ini"), c.after);
    }
}

TEST(Convert, NamesEveryCharacterThatDoesNotFitAndWritesNothing) {
    ScratchFolder folder;
    std::string file =
        "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nPolski=\n[Polski]\n"
        "30_N=\xc5\x82\n"                // line 6
        "31_N=\\u{3b1}\\u{20AC}\n"       // line 7: escaped; the euro fits
        "; \xe4\xb8\xad\n"               // line 8: a comment counts
        "32_N=\xed\xa0\x80 \xc0\xaf\n";  // line 9: a surrogate, an overlong form
    WriteFile(folder / "zelta.ini", file);
    ConvertRun run = Convert(folder, "--to windows-1252");
    EXPECT_EQ(run.code, 2);
    // All misfits are named in one run, not just the first. Columns count characters: "32_N="
    // fills 1 to 5, the three surrogate bytes together are column 6, the space is 7, and the
    // overlong form starts at 8.
    for (const char* line : {
             "line 6: \"\xc5\x82\" (U+0142) does not fit Windows-1252\n",
             "line 7: \"\xce\xb1\" (U+03B1) does not fit Windows-1252 (written \\u{3B1})\n",
             "line 8: \"\xe4\xb8\xad\" (U+4E2D) does not fit Windows-1252\n",
             "line 9: bytes that are not UTF-8 (column 6)\n",
             "line 9: bytes that are not UTF-8 (column 8)\n",
             "nothing was written",
         }) {
        EXPECT_NE(run.errors.find(line), std::string::npos) << line << "\n" << run.errors;
    }
    EXPECT_EQ(run.errors.find("U+20AC"), std::string::npos);
    EXPECT_EQ(ReadFile(folder / "zelta.ini"), file);
}

TEST(Convert, BadUsageAndFilesItCannotUseExit2) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"", "--to is required"},
        {"--to", "--to needs an encoding"},
        {"--to latin9", "unknown encoding \"latin9\""},
        {"--to utf-8 --force", "unknown option --force"},
        {"--to utf-8 extra", "unexpected argument \"extra\""},
        {"--to utf-8 --ini", "--ini needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScratchFolder folder;
        WriteFile(folder / "zelta.ini", kWindows1252);
        std::string dir = folder.path().string();
        // --ini last, so that "--ini" without a path stays without one.
        std::string command = "'" + CliPath() + "' convert " + c.args + " >'" + dir +
                              "/stdout.txt' 2>'" + dir + "/stderr.txt'";
        // Looks for "--ini" anywhere in the arguments, so a new case that contains it must bring
        // its own path or be meant to fail without one.
        if (std::string(c.args).find("--ini") == std::string::npos) {
            command = "'" + CliPath() + "' convert --ini '" + dir + "/zelta.ini' " + c.args +
                      " >'" + dir + "/stdout.txt' 2>'" + dir + "/stderr.txt'";
        }
        int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
        std::string errors = ReadFile(dir + "/stderr.txt");
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        EXPECT_NE(errors.find("usage: zelta-cli convert --to utf-8|windows-1252"),
                  std::string::npos);
        // A refused command line must leave the configuration untouched.
        EXPECT_EQ(ReadFile(folder / "zelta.ini"), kWindows1252);
    }
    // This folder gets no zelta.ini: the read has to fail, and the failed run must not create the
    // file.
    ScratchFolder folder;
    ConvertRun missing = Convert(folder, "--to utf-8");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.errors.find("cannot read"), std::string::npos) << missing.errors;
    EXPECT_FALSE(std::filesystem::exists(folder / "zelta.ini"));
}

// With SIGXFSZ ignored, a write beyond the size limit returns an error instead of ending the
// process, so the program can report it and the old file can be checked.
TEST(Convert, AFailedWriteIsToldApartAndLeavesTheFile) {
    ScratchFolder folder;
    std::string big = kWindows1252;
    // Adds 38 lines of 41 or 42 bytes, 1588 in all, well over the one block allowed.
    for (int scan = 2; scan < 40; ++scan) {
        big += std::to_string(scan) + "_N=\xe4 a replacement text of some length\r\n";
    }
    WriteFile(folder / "zelta.ini", big);
    // Files larger than one 512-byte block cannot be written; the signal is ignored.
    ConvertRun run = Convert(folder, "--to utf-8", "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(run.code, 2);
    // The limit also applies to stderr.txt, so this message has to come within its first block.
    EXPECT_NE(run.errors.find("could not write to"), std::string::npos) << run.errors;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(folder / "zelta.ini"), big);
}

}  // namespace
}  // namespace zelta::testing
