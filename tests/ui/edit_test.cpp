#include "platform/ui/edit.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/static_text.h"
#include "tests/ui/notification_recorder.h"

namespace zelta::ui {
namespace {

std::string AllBytes() {
    std::string bytes;
    for (int b = 1; b <= 255; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(Edit, EveryByteRoundTrips) {
    Edit edit(205, 0, nullptr);
    const std::string bytes = AllBytes();
    edit.SetText(bytes);
    EXPECT_EQ(edit.Text(), bytes);
}

TEST(StaticText, KeepsItsBytesAndBreaksLinesAtCrLf) {
    StaticText text(101, style::kCenter, nullptr);
    const std::string message = "\r\nline one\r\n\r\nline \x93two\x94";
    text.SetText(message);
    EXPECT_EQ(text.Text(), message);
    EXPECT_EQ(text.text(), QString::fromUtf8("\nline one\n\nline \u201Ctwo\u201D"));
}

TEST(Edit, LimitSelectionAndReplacement) {
    Edit edit(205, 0, nullptr);
    edit.SetLimit(5);
    edit.SetText("abcdefgh");
    EXPECT_EQ(edit.Text(), "abcde");
    edit.SetLimit(0);
    edit.SetText("hello world");
    edit.Select(6, -1);
    edit.ReplaceSelection("\xBB");
    EXPECT_EQ(edit.Text(), "hello \xBB");
    edit.Select(0, 5);
    edit.ReplaceSelection("");
    EXPECT_EQ(edit.Text(), " \xBB");
    // No selection: the text goes in at the caret.
    edit.Select(-1, 0);
    edit.setCursorPosition(0);
    edit.ReplaceSelection("x");
    EXPECT_EQ(edit.Text(), "x \xBB");
}

TEST(Edit, ReportsFocusAndChanges) {
    QWidget window;
    auto* key_field = new Edit(204, 0, &window);
    auto* other = new Edit(205, 0, &window);
    key_field->setFocusPolicy(Qt::ClickFocus);
    other->move(0, 30);
    NotificationRecorder recorder;
    recorder.Attach(*key_field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    key_field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Count(kEnSetFocus) == 1; }));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Count(kEnKillFocus) == 1; }));
    key_field->SetText("Enter");
    EXPECT_EQ(recorder.Count(kEnChange), 1);
    EXPECT_EQ(recorder.seen.front(), std::make_pair(204, kEnSetFocus));
}

}  // namespace
}  // namespace zelta::ui
