#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

class CheckTest : public ::testing::Test {
  protected:
    CliResult Check(const std::string& ini_text) {
        WriteFile(dir + "/zelta.ini", ini_text);
        return RunCli("check --ini '" + dir + "/zelta.ini'", "", dir);
    }
    ScratchFolder folder;
    std::string dir = folder.path().string();
};

TEST_F(CheckTest, CleanFileShowsMapsSelectorsAndDeadKeys) {
    CliResult r = Check(
        "; comment\n[MAPS]\nMain=\n+acute=\n[Selectors]\n2_CA=main\n3_CA=gone\n"
        "[Main]\n18_N=e\n13_N=+acute,^\n[+acute]\n18_N=x\n[ZELTA]\nSelected= 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (const char* expected : {"    1  Main             2 keys", "    2  +acute           1 key",
                                 "2_CA     -> main (map 1)", "3_CA     -> gone (no such map",
                                 "Main             13_N     -> map 2 +acute, default \"^\"",
                                 "Ignored or cut:\n  nothing"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
}

TEST_F(CheckTest, EveryIgnoredLineIsNamedWithItsLineAndSection) {
    CliResult r = Check(
        "[MAPS]\nMain=\n[Main]\nSelector=x\n30_S=a\n030_S=b\n255_N=z\ngarbage line\n"
        "[Unlisted]\n30_N=q\n[Selectors]\n2_CA=abcdefghijklmnopq\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    for (const char* expected : {"line 4 [Main] Selector: not a key code",
                                 "line 6 [Main] 030_S: an earlier key has the same combination",
                                 "line 7 [Main] 255_N: scan byte 255", "line 8 garbage line",
                                 "line 9 [Unlisted] [Unlisted]: no MAPS key names this section",
                                 "line 12 [Selectors] 2_CA: target name longer than 16"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
}

// Readers see only the first line of a key in a section (all sections of one
// name taken together); every later one is named with the line that wins.
TEST_F(CheckTest, DuplicateLinesAreNamedWithTheLineThatIsRead) {
    struct Case {
        const char* ini;
        const char* expected;
    } cases[] = {
        {"[MAPS]\nMain=\nmain=\n[Main]\n30_N=a\n",
         "line 3 [MAPS] main: the map is listed already on line 2; this line is never read"},
        {"[MAPS]\nMain=\n[Main]\n30_N=a\n31_N=b\n30_N=c\n",
         "line 6 [Main] 30_N: the key is written already on line 4; this line is never read"},
        {"[MAPS]\nMain=\n[Main]\n30_N=a\n[ZELTA]\nSelected=1\n[main]\n31_N=b\n30_N=c\n",
         "line 9 [main] 30_N: the key is written already on line 4, in the earlier [main] "
         "section of line 3; this line is never read"},
        {"[MAPS]\nMain=\n[Main]\n30_N=a\n[ZELTA]\nSelected=1\nselected=0\n",
         "line 7 [ZELTA] selected: the key is written already on line 6; this line is never "
         "read"},
        {"[MAPS]\nMain=\n[Main]\n30_N=a\n[Selectors]\n2_CA=Main\n2_ca=Other\n",
         "line 7 [Selectors] 2_ca: the key is written already on line 6"},
    };
    for (const Case& c : cases) {
        CliResult r = Check(c.ini);
        EXPECT_EQ(r.exit_code, 1) << c.ini << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.ini << "\n" << r.out;
    }
    // A second section of a name adds what the first lacks: nothing to report.
    CliResult r = Check("[MAPS]\nMain=\n[Main]\n30_N=a\n[Main]\n31_N=b\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Main             2 keys"), std::string::npos) << r.out;
}

// A setting whose written value the editor does not take as written is
// named with what takes effect instead; documented values are not.
TEST_F(CheckTest, SettingsNotTakenAsWrittenSayWhatTakesEffect) {
    struct Case {
        const char* line;
        const char* expected;  // nullptr: nothing reported
    } cases[] = {
        {"ShowWindow=7", "ShowWindow=7: not 0, 1 or 2: the window starts minimized"},
        {"ShowWindow=abc", "ShowWindow=abc: not a number; it reads as 0: the window starts hidden"},
        {"ShowWindow=1", nullptr},
        {"OnTop=yes", "OnTop=yes: not a number; it reads as 0: the window is not kept on top"},
        {"OnTop=1x", "OnTop=1x: not a number; it reads as 1: the window is kept on top"},
        {"OnTop=2", "OnTop=2: not 0 or 1: the window is not kept on top"},
        {"OnTop=1", nullptr},
        {"MessageShowTime=abc",
         "MessageShowTime=abc: not a number; it reads as 0: no info box is shown"},
        {"MessageShowTime=40000",
         "MessageShowTime=40000: beyond what is read; it reads as 32767: the info box shows "
         "for 32767 ms"},
        {"MessageShowTime=-3",
         "MessageShowTime=-3: outside 0 to 32767, so the default 500 is used: the info box "
         "shows for 500 ms"},
        {"MessageShowTime= 250", nullptr},
        {"DoBeep=5", "DoBeep=5: not 0 or 1: a map change beeps"},
        {"DisplayFontCSet=300",
         "DisplayFontCSet=300: outside 0 to 255, so the default 0 is used: character set 0"},
        {"DisplayFontCSet=2", nullptr},
        {"UnicodeInput=clipboard", nullptr},
        {"UnicodeInput=auto", nullptr},
        {"UnicodeInput=paste",
         "UnicodeInput=paste: not a value this version knows (auto, virtual-keyboard, clipboard, "
         "ctrl-shift-u, alt-keypad, skip): the default for the session is used"},
        {"PasteKeys=shift+insert", nullptr},
        {"PasteKeys=ctrl+shift+v", nullptr},
        {"PasteKeys=ctrl+w",
         "PasteKeys=ctrl+w: not a value this version knows (ctrl+v, shift+insert, "
         "ctrl+shift+v): Ctrl+V is used"},
        {"TitleWhenOff=A title of twenty chars",
         "TitleWhenOff: longer than 15 characters, cut to \"A title of twen\""},
    };
    for (const Case& c : cases) {
        CliResult r =
            Check(std::string("[MAPS]\nMain=\n[Main]\n30_N=a\n[ZELTA]\n") + c.line + "\n");
        if (c.expected == nullptr) {
            EXPECT_EQ(r.exit_code, 0) << c.line << "\n" << r.out;
            EXPECT_NE(r.out.find("Ignored or cut:\n  nothing"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.exit_code, 1) << c.line << "\n" << r.out;
            EXPECT_NE(r.out.find(std::string("line 6 [ZELTA] ") + c.expected), std::string::npos)
                << c.expected << "\n"
                << r.out;
        }
    }
}

// An ignored line is shown by its first 80 characters and its length, never
// echoed whole.
TEST_F(CheckTest, ALongIgnoredLineIsShownByItsStartAndLength) {
    const std::string line = "x" + std::string(100000, '\0');
    CliResult r = Check("[MAPS]\nMain=\n" + line + "\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("... (100001 characters): not a section"), std::string::npos)
        << r.out.size();
    EXPECT_LT(r.out.size(), 2000u);
}

// The application rules, each line with what it gives; rules that are
// ignored or can never match are named among the ignored lines. The maps are
// Main (1), Symbols (2) and Greek (3); the rules begin on line 8.
TEST_F(CheckTest, ApplicationRulesAreListedWithWhatEachGives) {
    const std::string kMaps = "[MAPS]\nMain=\nSymbols=\nGreek=\n[Main]\n30_N=a\n[Applications]\n";
    struct Case {
        std::string rules;
        std::vector<std::string> expected;  // lines or parts of lines of the output
        int exit_code;
    } cases[] = {
        {"firefox=<off>\norg.gnome.TextEditor=greek\n*term*=Symbols\n",
         {"Applications:\n  line 8  firefox -> <off>\n  line 9  org.gnome.TextEditor -> Greek "
          "(map 3)\n  line 10  *term* -> Symbols (map 2)\n",
          "Ignored or cut:\n  nothing"},
         0},
        {"foo=Missing\n",
         {"  line 8  foo -> Missing (ignored)\n",
          "  line 8 [Applications] foo: no map \"Missing\" is loaded; the rule is ignored\n"},
         1},
        // First match wins: a later rule that only matches what an earlier
        // one matches is never used, whatever the letter case.
        {"*term*=Symbols\nXTERM=Greek\ngimp-?.*=Main\ngimp-2.10=Greek\nx*Term?=Main\n",
         {"  line 9  XTERM -> Greek (map 3), never used: line 8 comes first\n",
          "  line 9 [Applications] XTERM: the rule of line 8 (*term*) matches every application "
          "this one does; this rule is never used\n",
          "  line 11 [Applications] gimp-2.10: the rule of line 10 (gimp-?.*) matches",
          "  line 12 [Applications] x*Term?: the rule of line 8 (*term*) matches"},
         1},
        // Not shadowed: the narrower rule first, or a wider one that is ignored.
        {"xterm=Greek\n*term*=Symbols\n*=Missing\nkonsole=Main\n",
         {"  line 8  xterm -> Greek (map 3)\n", "  line 9  *term* -> Symbols (map 2)\n",
          "  line 11  konsole -> Main (map 1)\n", "  line 10 [Applications] *: no map"},
         1},
        {std::string(255, 'p') + "=Main\n" + std::string(256, 'q') + "=Main\n",
         {"  line 8  " + std::string(80, 'p') + "... (255 characters) -> Main (map 1)\n",
          "  line 9 [Applications] " + std::string(80, 'q') +
              "... (256 characters): pattern longer than 255 bytes; the rule is ignored\n"},
         1},
        // A second section of the name goes on with the same rules.
        {"firefox=Main\n[ZELTA]\nSelected=1\n[applications]\nfirefox=Greek\nxterm=Greek\n",
         {"  line 13  xterm -> Greek (map 3)\n",
          "  line 12 [applications] firefox: the key is written already on line 8"},
         1},
    };
    for (const Case& c : cases) {
        CliResult r = Check(kMaps + c.rules);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.rules << "\n" << r.out;
        EXPECT_EQ(r.out.find("no MAPS key names"), std::string::npos) << r.out;
        for (const std::string& expected : c.expected) {
            EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
        }
    }
}

// The library keeps 256 rules and lists the section's keys in a buffer of
// its own; what lies beyond either is named. A rule that is ignored takes no
// place among the 256.
TEST_F(CheckTest, RulesBeyondWhatTheLibraryKeepsAreNamed) {
    std::string rules = "[MAPS]\nMain=\n[Applications]\nnone=Missing\n";  // line 4
    for (int i = 0; i < 257; ++i) rules += "app" + std::to_string(i) + "=Main\n";
    CliResult r = Check(rules);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("  line 260  app255 -> Main (map 1)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  line 261 [Applications] app256: only the first 256 rules are kept; "
                         "this one is ignored\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("app255:"), std::string::npos) << r.out;

    std::string long_rules = "[MAPS]\nMain=\n[Applications]\n";
    for (int i = 0; i < 100; ++i)
        long_rules += std::to_string(1000 + i) + std::string(200, 'x') + "=Main\n";
    r = Check(long_rules);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("listing holds; the rule is ignored"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  line 4  1000xxx"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("line 4 [Applications]"), std::string::npos) << r.out;
}

TEST_F(CheckTest, UnreadableFileExits2) {
    EXPECT_EQ(RunCli("check --ini '" + dir + "/missing.ini'", "", dir).exit_code, 2);
    EXPECT_EQ(RunCli("check --ini '" + dir + "'", "", dir).exit_code, 2);
    EXPECT_EQ(RunCli("check --ini", "", dir).exit_code, 2);
}

}  // namespace
}  // namespace zelta::testing
