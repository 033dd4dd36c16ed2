/*
 * Checks that the notice keeps a short reason whole, still has its fixed wording for an empty one,
 * and cuts a long one to at most 254 bytes ending in " ...".
 */
#include "editor/app/keyboard_notice.h"

#include <gtest/gtest.h>

namespace zelta::app {
namespace {

TEST(KeyboardNoticeTest, FitsTheMessageBox) {
    std::string short_reason = "x11: no X display (DISPLAY is not set)";
    EXPECT_NE(KeyboardNoticeText(short_reason).find(short_reason), std::string::npos);
    EXPECT_NE(KeyboardNoticeText("").find("could not be installed"), std::string::npos);
    // 40 + 10 * 24 = 280 bytes, so the reason alone is past the limit.
    std::string long_reason(40, 'w');
    for (int i = 0; i < 10; ++i) long_reason += " some more words to read";
    std::string text = KeyboardNoticeText(long_reason);
    EXPECT_LE(text.size(), 254u);
    EXPECT_EQ(text.substr(text.size() - 4), " ...");
}

}  // namespace
}  // namespace zelta::app
