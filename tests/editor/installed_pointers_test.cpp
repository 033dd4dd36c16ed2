// What the installed program points its user at exists where the package
// puts it: the keyboard notices name sections of the manual page, never a
// file of the source tree, and the example maps the first start offers are
// found from the program.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/main_window/keyboard_notice.h"
#include "editor/main_window/manual_location.h"
#include "platform/hook/evdev/setup_errors.h"

namespace zelta::app {
namespace {

std::string SourceDir() {
    const char* source_dir = std::getenv("ZELTA_SOURCE_DIR");
    return source_dir != nullptr ? source_dir : ZELTA_SOURCE_DIR_DEFAULT;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(InstalledPointersTest, KeyboardNoticesNameSectionsOfTheManualPage) {
    using hook::evdev::InputErrorText;
    using hook::evdev::UinputErrorText;
    const std::string page = ReadAll(SourceDir() + "/docs/man/zelta.1.scd");
    ASSERT_FALSE(page.empty());
    const std::string reasons[] = {
        UinputErrorText("/dev/uinput", ENOENT),
        UinputErrorText("/dev/uinput", EACCES),
        InputErrorText("/dev/input", 3, 5),
    };
    for (const std::string& reason : reasons) {
        const std::string text = KeyboardNoticeText(reason);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find("docs/"), std::string::npos) << "a package user has no source tree";
        const std::string lead = "man zelta, ";
        const std::size_t at = text.find(lead);
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = text.find_first_of(",)", at + lead.size());
        const std::string section = text.substr(at + lead.size(), end - at - lead.size());
        EXPECT_NE(page.find("\n# " + section + "\n"), std::string::npos)
            << "zelta(1) has no section " << section;
    }
}

TEST(InstalledPointersTest, ExampleMapsAreFoundFromTheBuildTree) {
    const std::vector<std::string> folders = ExampleFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_NE(folders.front().find("share/mirla/examples"), std::string::npos) << folders.front();
    const std::string found = FindExampleMaps(folders);
    ASSERT_FALSE(found.empty());
    EXPECT_NE(ReadAll(found).find("[MAPS]"), std::string::npos) << found;
}

}  // namespace
}  // namespace zelta::app
