// zelta-cli check on the two encodings: the encoding named first, its
// marks' conflicts, lines whose bytes do not suit the encoding, and every
// text shown to the terminal as UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

// Repeats whole strings, which the fill constructor of std::string cannot do for characters of
// more than one byte. A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const std::string kUtf8 = "[ZELTA]\nEncoding=UTF-8\n";
// 79 of these take 316 bytes and must still pass uncut, which shows that the limit on a text
// counts characters, not bytes.
const std::string kSmile = "\xf0\x9f\x98\x80";  // U+1F600, four bytes
// 15 of these take 45 bytes, yet a map name or a title of that length must pass uncut; a sixteenth
// makes the title too long.
const std::string kZhong = "\xe4\xb8\xad";      // U+4E2D, three bytes

struct Case {
    const char* name;
    std::string file;
    // In these cases 0 goes with a file that has nothing to report, and 1 with a file that has at
    // least one reported line.
    int exit_code;
    std::vector<std::string> shown;   // lines or parts of lines of the output
    std::vector<std::string> absent;  // what must not be there
};

std::vector<Case> Cases() {
    return {
        {"Windows-1252 without marks",
         "[MAPS]\nCaf\xe9=\n[Caf\xe9]\n30_N=\xe4\n",
         0,
         {"Configuration file: ", "\nencoding: Windows-1252\n\nMaps (1):\n",
          "    1  Caf\xc3\xa9             1 key\n"},
         {"\xe9", "\xe4"}},
        {"Encoding=UTF-8",
         kUtf8 + "[MAPS]\nCaf\xc3\xa9=\n[Caf\xc3\xa9]\n30_N=\xc3\xa4\n",
         0,
         {"\nencoding: UTF-8 (Encoding=UTF-8)\n", "    1  Caf\xc3\xa9             1 key\n",
          "Ignored or cut:\n  nothing\n"},
         {}},
        {"a byte order mark",
         "\xef\xbb\xbf[MAPS]\nA=\n[A]\n30_N=a\n",
         0,
         {"\nencoding: UTF-8 (byte order mark)\n", "Ignored or cut:\n  nothing\n"},
         {}},
        {"a byte order mark and Encoding=Windows-1252",
         "\xef\xbb\xbf[ZELTA]\nEncoding=windows-1252\n[MAPS]\nA=\n[A]\n30_N=\xc3\xa4\n",
         1,
         {"encoding: UTF-8 (byte order mark)\n",
          "  line 2 [ZELTA] Encoding=windows-1252: the file begins with a UTF-8 byte order mark, "
          "which wins: the file is read as UTF-8\n"},
         {}},
        {"an unknown Encoding value",
         "[ZELTA]\nEncoding=UTF-16\n[MAPS]\nA=\n",
         1,
         {"encoding: Windows-1252\n",
          "  line 2 [ZELTA] Encoding=UTF-16: not an encoding this version knows (UTF-8, "
          "Windows-1252): the file is read as Windows-1252\n"},
         {}},
        {"overlong and surrogate sequences, a comment among them",
         kUtf8 + "[MAPS]\nA=\nB\xc0\xaf=\n[A]\n; \xed\xa0\x80 note\n30_N=\xed\xa0\x80\n31_N=ok\n",
         1,
         {"  line 5 [MAPS] B\xef\xbf\xbd\xef\xbf\xbd: not valid UTF-8 in a UTF-8 file, ignored\n",
          "  line 7 [A] ; \xef\xbf\xbd note: not valid UTF-8 in a UTF-8 file\n",
          "  line 8 [A] 30_N: not valid UTF-8 in a UTF-8 file, ignored\n",
          "    1  A                1 key\n"},
         {"line 5 [MAPS] B\xef\xbf\xbd\xef\xbf\xbd: not valid UTF-8 in a UTF-8 file\n",
          "line 8 [A] 30_N=", "\xc0", "\xed\xa0"}},
        {"UTF-8 in a Windows-1252 file",
         "[MAPS]\nA=\n[A]\n; caf\xc3\xa9\n30_N=\xc3\xa4\n31_N=\xe4\n",
         1,
         {"  line 4 [A] ; caf\xc3\x83\xc2\xa9: UTF-8 for \"\xc3\xa9\", read as "
          "\"\xc3\x83\xc2\xa9\"",
          "  line 5 [A] 30_N=\xc3\x83\xc2\xa4: UTF-8 for \"\xc3\xa4\"",
          "add Encoding=UTF-8 to [ZELTA] (zelta-cli convert --to utf-8"},
         {"line 6"}},
        {"a text of 79 four-byte characters",
         kUtf8 + "[MAPS]\nA=\n[A]\n30_N=" + Repeat(kSmile, 79) + "\n",
         0,
         {"    1  A                1 key\n", "Ignored or cut:\n  nothing\n"},
         {}},
        {"a text of 80 four-byte characters",
         kUtf8 + "[MAPS]\nA=\n[A]\n30_N=" + Repeat(kSmile, 80) + "\n",
         1,
         {"  line 6 [A] 30_N: value longer than 79 characters, cut to 79\n"},
         {}},
        {"a map name of 15 CJK characters",
         kUtf8 + "[MAPS]\n" + Repeat(kZhong, 15) + "=\n[Selectors]\n2_CA=" + Repeat(kZhong, 15) +
             "\n[" + Repeat(kZhong, 15) + "]\n30_N=x\n",
         0,
         {"    1  " + Repeat(kZhong, 15) + "  1 key\n",
          "2_CA     -> " + Repeat(kZhong, 15) + " (map 1)\n"},
         {}},
        {"a title of 15 CJK characters, and one of 16",
         "[ZELTA]\nEncoding=UTF-8\nTitleWhenOff=" + Repeat(kZhong, 15) +
             "\n[MAPS]\nA=\n[A]\n30_N=x\n",
         0,
         {"Ignored or cut:\n  nothing\n"},
         {}},
        {"a title of 16 CJK characters",
         "[ZELTA]\nEncoding=UTF-8\nTitleWhenOff=" + Repeat(kZhong, 16) +
             "\n[MAPS]\nA=\n[A]\n30_N=x\n",
         1,
         {"TitleWhenOff: longer than 15 characters, cut to \"" + Repeat(kZhong, 15) + "\""},
         {}},
        {"a long line shown by its first 80 characters",
         kUtf8 + Repeat("\xc3\xa9", 100) + "\n",
         1,
         {"  line 3 " + Repeat("\xc3\xa9", 80) + "... (100 characters): not a section"},
         {Repeat("\xc3\xa9", 81)}},
        {"a long Windows-1252 line",
         Repeat("\xe9", 100) + "\n",
         1,
         {"  line 1 " + Repeat("\xc3\xa9", 80) + "... (100 characters): not a section"},
         {Repeat("\xc3\xa9", 81)}},
    };
}

TEST(CheckEncoding, NamesTheEncodingAndTheLinesThatDoNotSuitIt) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that no configuration or output of an earlier case is read
        // by a later one.
        ScratchFolder folder;
        std::string dir = folder.path().string();
        WriteFile(dir + "/zelta.ini", c.file);
        // The arguments pass through a shell, hence the single quotes around the path.
        CliResult r = RunCli("check --ini '" + dir + "/zelta.ini'", "", dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        for (const std::string& shown : c.shown) {
            EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n---\n" << r.out;
        }
        // A single raw byte is enough to search for: \xe9 must leave as \xc3\xa9, so finding E9 in
        // the first case means that a text reached the output unconverted.
        for (const std::string& absent : c.absent) {
            EXPECT_EQ(r.out.find(absent), std::string::npos) << absent << "\n---\n" << r.out;
        }
    }
}

}  // namespace
}  // namespace zelta::testing
