/*
 * Checks that the notice about a keyboard that could not be installed ends with the reason uncut,
 * even one of some three hundred characters.
 */
#include "editor/main_window/keyboard_notice.h"

#include <gtest/gtest.h>

namespace zelta::app {
namespace {

TEST(KeyboardNoticeTest, TellsTheWholeReason) {
    std::string long_reason(40, 'w');
    for (int i = 0; i < 10; ++i) long_reason += " some more words to read";
    for (const std::string& reason :
         {std::string("x11: no X display (DISPLAY is not set)"), long_reason}) {
        const std::string text = KeyboardNoticeText(reason);
        EXPECT_EQ(text.substr(text.size() - reason.size()), reason) << "what to do is at the end";
    }
    // An empty reason must still leave a notice.
    EXPECT_NE(KeyboardNoticeText("").find("could not be installed"), std::string::npos);
}

}  // namespace
}  // namespace zelta::app
