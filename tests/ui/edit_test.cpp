/*
 * Checks that edits and static texts hold Windows-1252 bytes without loss, while the Qt side shows
 * the matching Unicode characters. Text goes in through SetText, key events, insert or
 * ReplaceSelection and is read back with Text. The last test uses a NotificationRecorder to see
 * the codes an edit sends.
 */
#include "platform/ui/edit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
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
    // Zero is left out. The rest includes control characters and the five bytes to which
    // Windows-1252 assigns no character, and these must come back as well.
    for (int b = 1; b <= 255; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(Edit, EveryByteRoundTrips) {
    Edit edit(205, 0, nullptr);
    const std::string bytes = AllBytes();
    edit.SetText(bytes);
    EXPECT_EQ(edit.Text(), bytes);
}

// A character without a byte would reach the file as "?": typing or
// pasting it changes nothing, while the characters Windows-1252 holds go in.
TEST(Edit, RefusesCharactersWithoutAByte) {
    struct Case {
        const char* typed;  // UTF-8
        std::string kept;   // Windows-1252
    };
    const Case cases[] = {
        {"\u017B\u00F3\u0142w", "\xF3w"},                        // Polish: only o-acute has a byte
        {"a\u2192b", "ab"},                                      // an arrow
        {"\U0001F600x", "x"},                                    // outside the basic plane
        {"\u20AC \u201Cq\u201D \u00E4", "\x80 \x93q\x94 \xE4"},  // all held
    };
    for (const Case& c : cases) {
        Edit edit(205, 0, nullptr);
        // One key event per code point, so the character outside the basic plane arrives as one
        // text of two UTF-16 units.
        for (char32_t code : QString::fromUtf8(c.typed).toUcs4()) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                          QString::fromUcs4(&code, 1));
            QCoreApplication::sendEvent(&edit, &key);
        }
        EXPECT_EQ(edit.Text(), c.kept) << c.typed;
        Edit pasted(205, 0, nullptr);
        pasted.insert(QString::fromUtf8(c.typed));
        // An insertion is taken whole or not at all: the byte count equals the UTF-16 length only
        // if nothing had to be dropped. For the arrow it is 2 against 3, so an empty edit is
        // expected.
        const bool whole =
            static_cast<qsizetype>(c.kept.size()) == QString::fromUtf8(c.typed).size();
        EXPECT_EQ(pasted.Text(), whole ? c.kept : std::string()) << "pasted " << c.typed;
    }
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
    // A limit of 0 means no limit, or the 11 characters below would be cut.
    edit.SetLimit(0);
    edit.SetText("hello world");
    // An end of -1 selects up to the end of the text, here "world".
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
    // ClickFocus keeps the field out of the tab chain, so activating the window does not focus it
    // and the first kEnSetFocus comes from setFocus.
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
    // Setting the text from the program is reported too, once.
    EXPECT_EQ(recorder.Count(kEnChange), 1);
    EXPECT_EQ(recorder.seen.front(), std::make_pair(204, kEnSetFocus));
}

}  // namespace
}  // namespace zelta::ui
