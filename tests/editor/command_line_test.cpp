/*
 * Feeds lists of arguments, without the program's name, to ParseCommandLine and compares the
 * fields of the CommandLine it returns. Two styles meet here: slash switches, whose values are
 * upper-cased and end at the next slash, and long options, whose values stay as typed and take
 * precedence. Separate tables cover the parsed values, paths cut at a slash and lines refused with
 * an error. Each call stands alone, so rows can be added in any order.
 */
#include "editor/startup/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelta::app {
namespace {

using Arguments = std::vector<std::string>;

struct Case {
    Arguments arguments;
    std::string config_path;
    // Holds nullopt when no map is asked for, which is also what an empty "/M:" or "--map=" gives,
    // never an empty string.
    std::optional<std::string> start_map;
    bool use_3d;
};

TEST(CommandLineTest, Switches) {
    // Switches are found in the words as one line: "/I:", "", "d:\x.ini" reads like a single word
    // with blanks, and "prefix/m:home" still yields HOME. Any slash ends a value, so "/I:a/b.ini"
    // leaves A. Of two "/I:" the first counts. An empty "--map=" still overrides "/m:x", leaving
    // no map.
    const Case cases[] = {
        {{}, "ZELTA.INI", std::nullopt, true},
        {{"/i:c:\\maps\\my.ini", "/m:work"}, "C:\\MAPS\\MY.INI", "WORK", true},
        // The value ends at the "/" of "/NO3D"; the blanks around it go.
        {{"/I:  d:\\x.ini  /NO3D"}, "D:\\X.INI", std::nullopt, false},
        {{"/I:", "", "d:\\x.ini", "", "/NO3D"}, "D:\\X.INI", std::nullopt, false},
        {{"/I:a/b.ini"}, "A", std::nullopt, true},
        {{"/no3d"}, "ZELTA.INI", std::nullopt, false},
        {{"/m:Ärger"}, "ZELTA.INI", "\xC3\x84RGER", true},
        {{"/M:", "/I:x.ini"}, "X.INI", std::nullopt, true},
        {{"/I:"}, "ZELTA.INI", std::nullopt, true},
        {{"/I:first.ini", "/I:second.ini"}, "FIRST.INI", std::nullopt, true},
        {{"prefix/m:home"}, "ZELTA.INI", "HOME", true},
        // The long options take their value as it stands and win.
        {{"--ini", "/home/u/My.ini", "--map", "Work"}, "/home/u/My.ini", "Work", true},
        {{"--ini=/tmp/a b.ini", "--map=", "/m:x"}, "/tmp/a b.ini", std::nullopt, true},
        {{"/I:old.ini", "--ini", "new.ini", "--no-3d"}, "new.ini", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Brackets keep empty words and blanks visible in a failure message: "/I:" followed by an
        // empty word shows as [/I:][].
        std::string shown;
        for (const std::string& word : c.arguments) shown += "[" + word + "]";
        CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.error, "") << shown;
        EXPECT_EQ(line.config_path, c.config_path) << shown;
        EXPECT_EQ(line.start_map, c.start_map) << shown;
        EXPECT_EQ(line.use_3d, c.use_3d) << shown;
    }
}

// config_cut holds the whole path in its typed case, without outer blanks or the switch after it:
// "/I:  a/b.ini  /NO3D" gives the path A and the cut a/b.ini. When the value begins with a slash
// nothing is left before it, so the default name stands.
TEST(CommandLineTest, PathCutByTheSwitchIsKeptAsTyped) {
    struct CutCase {
        Arguments arguments;
        std::string config_path;
        std::string config_cut;
    } cases[] = {
        {{"/I:/home/me/Maps.ini"}, "ZELTA.INI", "/home/me/Maps.ini"},
        {{"/i:maps/a.ini", "/m:work"}, "MAPS", "maps/a.ini"},
        {{"/I:  a/b.ini  /NO3D"}, "A", "a/b.ini"},
        // Ended by a switch: nothing cut.
        {{"/I:  d:\\x.ini  /NO3D"}, "D:\\X.INI", ""},
        {{"/I:x.ini", "/M:w"}, "X.INI", ""},
        {{"/I:first.ini", "/I:second.ini"}, "FIRST.INI", ""},
        {{"/I:"}, "ZELTA.INI", ""},
        // The long option wins, so nothing of the switch is used.
        {{"/I:/x/y.ini", "--ini", "/x/y.ini"}, "/x/y.ini", ""},
    };
    for (const CutCase& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.config_path, c.config_path) << c.arguments[0];
        EXPECT_EQ(line.config_cut, c.config_cut) << c.arguments[0];
    }
}

TEST(CommandLineTest, OptionsWithoutWindow) {
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseCommandLine({"/I:x", "--version"}).version);
    EXPECT_EQ(ParseCommandLine({"--keyboard", "sim"}).keyboard, "sim");
    EXPECT_EQ(ParseCommandLine({}).keyboard, "auto");
    EXPECT_EQ(ParseCommandLine({"--autostart", "on"}).autostart, true);
    EXPECT_EQ(ParseCommandLine({"--autostart=off"}).autostart, false);
    // Three states: on, off and not asked for, so a plain start is not taken for "off".
    EXPECT_EQ(ParseCommandLine({}).autostart, std::nullopt);
}

TEST(CommandLineTest, RefusedLines) {
    const Arguments cases[] = {
        {"--ini"},
        {"--map"},
        {"--keyboard", "wayland"},
        {"--autostart"},
        {"--autostart", "yes"},
        {"--frobnicate"},
        {"/I:" + std::string(81, 'x')},
        {"--map", std::string(81, 'm')},
    };
    for (const Arguments& arguments : cases) {
        EXPECT_NE(ParseCommandLine(arguments).error, "") << arguments[0];
    }
    // With 81 refused above and 80 accepted here, the limit is pinned from both sides; it counts
    // the value without "/I:".
    EXPECT_EQ(ParseCommandLine({"/I:" + std::string(80, 'x')}).error, "");
}

}  // namespace
}  // namespace zelta::app
