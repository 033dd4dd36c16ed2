#include "editor/dialogs/file_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelta {
namespace {

using Texts = std::vector<std::string>;

// Each file type as Qt's dialog gets it.
Texts QtFilters(const std::string& filter) {
    Texts filters;
    for (const FileType& type : ParseFileFilter(filter)) filters.push_back(QtNameFilter(type));
    return filters;
}

TEST(FileFilter, NotationBecomesQtNameFilters) {
    struct Case {
        std::string filter;
        Texts expected;
    } cases[] = {
        {"Mapfiles (*.key):*.key", {"Mapfiles (*.key) (*.key)"}},
        {"All files:*.*", {"All files (*)"}},
        {"Texts:*.txt;*.ini,Maps:*.key", {"Texts (*.txt *.ini)", "Maps (*.key)"}},
        {"Texts:*.txt;;*.ini;", {"Texts (*.txt *.ini)"}},
        {"Any:*", {"Any (*)"}},
        {"", {}},
        // The list ends at an empty field, as the zero-separated list did.
        {"A:*.a,,B:*.b", {"A (*.a)"}},
        {"A::B:*.b", {}},
        // A description without its pattern is dropped.
        {"A:*.a,B", {"A (*.a)"}},
        {"Latin \xE9:*.\xE9", {"Latin \xE9 (*.\xE9)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFilters(c.filter), c.expected) << c.filter;
}

TEST(FileFilter, LongFiltersAreReadWhole) {
    std::string filter;
    Texts expected;
    for (int i = 0; i < 40; ++i) {
        std::string n = std::to_string(i);
        filter += (i > 0 ? "," : "") + ("Type " + n + ":*.t" + n);
        expected.push_back("Type " + n + " (*.t" + n + ")");
    }
    ASSERT_GT(filter.size(), 400u);
    EXPECT_EQ(QtFilters(filter), expected);
}

TEST(FileFilter, DefaultExtension) {
    struct Case {
        const char* filter;
        const char* extension;
    } cases[] = {
        {"Mapfiles (*.key):*.key", "key"},
        {"Pages:*.html", "html"},  // whole, not cut to three
        {"Archives:*.tar.gz", "tar"},
        {"Texts:*.txt;*.ini", "txt"},
        {"All files:*.*", ""},
        {"Any:*", ""},
        {"Version 2.0 (*.v2):*.v2", "v2"},  // from the pattern, not the description
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultExtension(c.filter), c.extension) << c.filter;
}

}  // namespace
}  // namespace zelta
