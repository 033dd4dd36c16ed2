// The user manual in docs/manual: every link and picture it names exists, and
// the index leads to every page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The environment variable wins over the path fixed at build time.
fs::path ManualFolder() {
    const char* source = std::getenv("ZELTA_SOURCE_DIR");
    return fs::path(source != nullptr ? source : ZELTA_SOURCE_DIR_DEFAULT) / "docs/manual";
}

// The targets of the Markdown links and pictures of text that are not web
// addresses.
std::set<std::string> LocalTargets(const std::string& text) {
    // Matching starts at the closing bracket, so "[a](first.md)" and "![b](pic.png)" both give
    // their target. A target with a space or a title after it is not matched.
    static const std::regex link(R"(\]\(([^)\s]+)\))");
    std::set<std::string> targets;
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
        const std::string target = (*it)[1];
        if (target.find("://") == std::string::npos) targets.insert(target);
    }
    return targets;
}

TEST(ManualTest, EveryLinkAndPictureExists) {
    const fs::path folder = ManualFolder();
    // Stops here if the folder is wrong, since directory_iterator throws on a folder that does not
    // exist.
    ASSERT_TRUE(fs::is_regular_file(folder / "index.md")) << folder;
    int pages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".md") continue;
        ++pages;
        for (const std::string& target : LocalTargets(zelta::testing::ReadFile(entry.path()))) {
            EXPECT_EQ(target.find('#'), std::string::npos)
                << entry.path().filename() << ": the viewer cannot follow " << target;
            EXPECT_TRUE(fs::is_regular_file(folder / target))
                << entry.path().filename() << " names " << target << ", which is missing";
        }
    }
    // A lower bound, so that a loop which met few or no pages cannot pass for a sound manual.
    EXPECT_GE(pages, 10);
}

TEST(ManualTest, TheIndexLeadsToEveryPage) {
    const fs::path folder = ManualFolder();
    // Counts direct links from the index; a page reached only through another page fails. The
    // target must equal the file name, so "./first.md" would not count for first.md.
    const std::set<std::string> linked =
        LocalTargets(zelta::testing::ReadFile(folder / "index.md"));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".md" || name == "index.md") continue;
        EXPECT_EQ(linked.count(name), 1u) << name << " is not in the index";
    }
}

}  // namespace
