// ASKDEAD in a UTF-8 file: its fields hold 15 and 62 characters, however
// many bytes each takes, and OK gives them whole.
#include <gtest/gtest.h>

#include <string>

#include "editor/ask_dead/ask_dead.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/messages.h"

namespace zelta::app {
namespace {

std::string Times(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

TEST(AskDeadUtf8, OkGivesTheCharactersTheFieldsHold) {
    ui::ScopedTextEncoding encoding(ui::TextEncoding::kUtf8);
    const std::string cjk = "\xE5\x9C\xB0";
    const std::string emoji = "\xF0\x9F\x98\x80";
    AskDead ask(nullptr, Times(cjk, 16), Times(emoji, 63));
    ask.Create();
    ask.Notify(ui::kIdOk, ui::kBnClicked);
    EXPECT_EQ(ask.Name(), Times(cjk, 15));
    EXPECT_EQ(ask.DefaultText(), Times(emoji, 62));
}

}  // namespace
}  // namespace zelta::app
