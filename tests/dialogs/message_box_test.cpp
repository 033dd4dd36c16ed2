/*
 * Opens real message boxes and checks what they show and return. Showing a box blocks in its modal
 * loop, so a test first hands WhenOpen a callback, then calls the show function. The callback
 * reads or operates the open box and has to end it, or the show call would not come back. Look
 * packs this sequence for the tests that only inspect: it copies the box's state into a BoxView,
 * presses Escape and returns the copy for checking.
 */
#include "editor/dialogs/message_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "editor/dialogs/write_failure.h"
#include "platform/ui/push_button.h"
#include "resources/templates.h"
#include "tests/dialogs/box_driver.h"

namespace zelta {
namespace {

struct ButtonView {
    std::string caption;
    QRect geometry;
    bool same_font_as_message;
};

struct BoxView {
    std::string caption;
    std::string message;
    QSize client;
    std::vector<ButtonView> buttons;
    // Kept for comparing addresses; nullptr means that the box has no parent.
    QWidget* owner = nullptr;
    QRect message_area;
    bool message_shows_whole = false;
};

using ShowFunction = std::uint16_t (*)(const char*, const char*, const char*);

// Shows the box, reads what it shows, then closes it with Escape.
BoxView Look(const char* caption, const char* message, const char* buttons,
             ShowFunction show = ShowMessageBox) {
    BoxView view;
    // The callback writes through a reference to the local view, which works because show() below
    // returns only after the box has closed.
    WhenOpen(kMessageBoxTemplate, [&view](ui::Dialog* box) {
        // A failed ASSERT leaves just this callback, not Look, so the caller then gets a view with
        // its default values.
        ASSERT_NE(box, nullptr);
        view.caption = box->Caption();
        view.message = box->ItemText(kMessageTextId);
        view.client = box->size();
        view.owner = box->parentWidget();
        QWidget* text = box->ItemWidget(kMessageTextId);
        view.message_area = text->geometry();
        // Compares the height that the text needs when wrapped to the widget's present width with
        // the height the widget has.
        view.message_shows_whole = text->heightForWidth(text->width()) <= text->height();
        const QFont font = box->ItemFont(kMessageTextId);
        // Button ids are consecutive, so the first id without a button ends the list.
        for (int id = kFirstButtonId; ui::PushButton* button = box->Button(id); ++id)
            view.buttons.push_back({button->Text(), button->geometry(), button->font() == font});
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Every Look thereby also checks that Escape gives 0, whichever show function and buttons are
    // used.
    EXPECT_EQ(show(caption, message, buttons), 0);
    return view;
}

// Button i of n starts at 6 + i * 221 / n and is 221 / n wide, both rounded down. With three
// buttons the width is 73, and the last one starts at 6 + 442 / 3 = 153. Adding up rounded widths
// would give 152 instead, so the rounding must not accumulate.
TEST(MessageBox, ButtonsShareARowOf221Pixels) {
    struct Case {
        const char* buttons;
        std::vector<std::string> captions;
        std::vector<int> lefts;
        int width;
    };
    // Only commas separate captions: leading spaces, apostrophes and full stops stay, and nothing
    // between two commas still makes a button with an empty caption.
    const Case cases[] = {
        {" It's bad", {" It's bad"}, {6}, 221},
        {"Remove,No. Just kidding", {"Remove", "No. Just kidding"}, {6, 116}, 110},
        {"Yes,No,Maybe", {"Yes", "No", "Maybe"}, {6, 79, 153}, 73},
        {"a,,b,c,d,e", {"a", "", "b", "c", "d", "e"}, {6, 42, 79, 116, 153, 190}, 36},
    };
    for (const Case& c : cases) {
        const BoxView view = Look("Caption", "Text", c.buttons);
        // Must stop the test on a mismatch, since the loop indexes captions and lefts by the
        // number of buttons found.
        ASSERT_EQ(view.buttons.size(), c.captions.size()) << c.buttons;
        for (std::size_t i = 0; i < view.buttons.size(); ++i) {
            const ButtonView& button = view.buttons[i];
            EXPECT_EQ(button.caption, c.captions[i]) << c.buttons;
            EXPECT_EQ(button.geometry, QRect(c.lefts[i], 104, c.width, 21)) << c.buttons << i;
            EXPECT_TRUE(button.same_font_as_message) << c.buttons << i;
        }
    }
}

TEST(MessageBox, ButtonRowFitsTheFrameDrawnForIt) {
    const BoxView view = Look("Caption", "Text", "One,Two");
    // The frame at 3,59 of size 127 x 13 dialog units, in pixels.
    const QRect frame(5, 103, 222, 23);
    // The frame covers x 5 to 226 and y 103 to 125. The two buttons cover x 6 to 225 and y 104 to
    // 124, so they stay inside it.
    for (const ButtonView& button : view.buttons) {
        EXPECT_TRUE(frame.contains(button.geometry)) << button.caption;
        EXPECT_TRUE(QRect(QPoint(0, 0), view.client).contains(button.geometry));
    }
}

TEST(MessageBox, ShowsCaptionAndMessage) {
    const BoxView view =
        Look("Are You Sure ?", "\r\n\r\nYou will permanently lose \x93Work\x94", "Remove,No");
    EXPECT_EQ(view.caption, "Are You Sure ?");
    // The leading line breaks and the two bytes outside ASCII have to come back unchanged.
    EXPECT_EQ(view.message, "\r\n\r\nYou will permanently lose \x93Work\x94");
}

TEST(MessageBox, TextsAreCutToTheirLimits) {
    // 300 characters exceed each of the limits: 254 for caption and message, 245 for the button
    // list.
    const std::string caption(300, 'c');
    const std::string message(300, 'm');
    std::string buttons;
    while (buttons.size() < 300) buttons += "ab,";
    const BoxView view = Look(caption.c_str(), message.c_str(), buttons.c_str());
    EXPECT_EQ(view.caption, std::string(254, 'c'));
    EXPECT_EQ(view.message, std::string(254, 'm'));
    // Cut to 245 = 81 * 3 + 2 characters: 81 times "ab," and a last "ab".
    ASSERT_EQ(view.buttons.size(), 82u);
    EXPECT_EQ(view.buttons.back().caption, "ab");
}

TEST(MessageBox, ResultIsTheNumberOfThePressedButton) {
    for (int pressed = 1; pressed <= 3; ++pressed) {
        WhenOpen(kMessageBoxTemplate, [pressed](ui::Dialog* box) {
            ASSERT_NE(box, nullptr);
            // Results count from 1 while ids count from kFirstButtonId, hence the - 1: pressed = 1
            // clicks the first button.
            box->Button(kFirstButtonId - 1 + pressed)->click();
        });
        EXPECT_EQ(ShowMessageBox("Question", "Which?", "First,Second,Third"), pressed);
    }
}

TEST(MessageBox, EscapeAndClosingGiveZero) {
    struct Case {
        const char* what;
        std::function<void(ui::Dialog*)> action;
    };
    const Case cases[] = {
        {"Escape", [](ui::Dialog* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"close", [](ui::Dialog* box) { box->close(); }},
    };
    for (const Case& c : cases) {
        // With a single button, 0 also shows that dismissing the box is not taken for pressing
        // that button, which would give 1.
        for (const char* buttons : {"OK", "Remove,No. Just kidding"}) {
            WhenOpen(kMessageBoxTemplate, [&c](ui::Dialog* box) {
                ASSERT_NE(box, nullptr);
                c.action(box);
            });
            EXPECT_EQ(ShowMessageBox("Caption", "Text", buttons), 0) << c.what << buttons;
        }
    }
}

TEST(MessageBox, EnterPressesTheFocusedButton) {
    WhenOpen(kMessageBoxTemplate, [](ui::Dialog* box) {
        ASSERT_NE(box, nullptr);
        QWidget* second = box->ItemWidget(kFirstButtonId + 1);
        // The focus goes to the second button so that the expected 2 cannot come from Enter
        // pressing the first one.
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageBox("Remember !", "Hide?", "OK,I try it later"), 2);
}

TEST(MessageBox, OwnedByTheMainWindowWhenThereIsOne) {
    ui::Dialog main_window(*resources::FindTemplate("MAIN"));
    ui::SetMainWindow(&main_window);
    main_window.ShowWindow(ui::kSwShowNormal);
    EXPECT_EQ(Look("Caption", "Text", "OK").owner, &main_window);
    // A minimized or hidden main window would keep the box out of sight.
    main_window.ShowWindow(ui::kSwShowMinimized);
    EXPECT_EQ(Look("Caption", "Text", "OK").owner, nullptr);
    main_window.ShowWindow(ui::kSwHide);
    EXPECT_EQ(Look("Caption", "Text", "OK").owner, nullptr);
    // Unregisters the window before it goes out of scope, so that no pointer to a destroyed local
    // stays behind for later tests.
    ui::SetMainWindow(nullptr);
    EXPECT_EQ(Look("Caption", "Text", "OK").owner, nullptr);
}

TEST(FittedMessageBox, ShowsALongMessageWholeAndAShortOneAsTheBoxDoes) {
    const std::string reason =
        "\r\nMirla cannot translate keystrokes:\r\n\r\nno permission to open /dev/uinput: copy "
        "packaging/udev/70-mirla.rules to /etc/udev/rules.d/, run \"sudo modprobe uinput\", add "
        "yourself to the group uinput (\"sudo usermod -aG input,uinput $USER\") and log in "
        "again (docs/evdev.md)";
    // Guards the test itself: a text within the plain box's limit of 254 could not show that the
    // fitted box cuts nothing.
    ASSERT_GT(reason.size(), 254u);
    const BoxView plain = Look("Caption", "Text", "One,Two");
    const BoxView fitted_short = Look("Caption", "Text", "One,Two", ShowFittedMessageBox);
    EXPECT_EQ(fitted_short.client, plain.client);
    ASSERT_EQ(fitted_short.buttons.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fitted_short.buttons[i].geometry, plain.buttons[i].geometry) << i;

    // Look uses ShowMessageBox by default, which cuts the text to 254 characters; even that part
    // is too tall for its text area.
    EXPECT_FALSE(Look("Keyboard not reachable", reason.c_str(), " I see ").message_shows_whole)
        << "the box of fixed size cannot hold it";
    const BoxView fitted =
        Look("Keyboard not reachable", reason.c_str(), " I see ", ShowFittedMessageBox);
    EXPECT_EQ(fitted.message, reason) << "nothing cut";
    EXPECT_TRUE(fitted.message_shows_whole);
    // The fitted box may grow wider to hold the text, but to no more than twice the plain width.
    EXPECT_LE(fitted.client.width(), 2 * plain.client.width());
    ASSERT_EQ(fitted.buttons.size(), 1u);
    const QRect button = fitted.buttons[0].geometry;
    EXPECT_GT(button.top(), fitted.message_area.bottom()) << "the button stands below the text";
    EXPECT_TRUE(QRect(QPoint(0, 0), fitted.client).contains(button));
    EXPECT_EQ(button.left(), 6);
    // The left side counts the pixels to the right of the button; the - 1 is there because
    // QRect::right() is the last column inside. In the plain box the row ends at 6 + 221 = 227, so
    // the right side is the same margin there.
    EXPECT_EQ(fitted.client.width() - button.right() - 1, plain.client.width() - 227)
        << "the row keeps its margins";
}

// Look does not fit here: ReportWriteFailure takes no texts, and the box is closed through its
// button instead of Escape.
TEST(WriteFailure, ShowsTheNoticeWithOneButton) {
    BoxView view;
    WhenOpen(kMessageBoxTemplate, [&view](ui::Dialog* box) {
        ASSERT_NE(box, nullptr);
        view.caption = box->Caption();
        view.message = box->ItemText(kMessageTextId);
        ASSERT_NE(box->Button(kFirstButtonId), nullptr);
        // Ids are consecutive, so an empty second id means there is exactly one button.
        EXPECT_EQ(box->Button(kFirstButtonId + 1), nullptr);
        // Copied before the click below, which ends the box. The font is not compared in this
        // test, so the flag is simply set.
        view.buttons.push_back(
            {box->Button(kFirstButtonId)->Text(), box->Button(kFirstButtonId)->geometry(), true});
        box->Button(kFirstButtonId)->click();
    });
    ReportWriteFailure();
    EXPECT_EQ(view.caption, "File access problem");
    EXPECT_EQ(view.message,
              "\r\nMirla could not write to the ini-file.\r\n\r\n"
              "The file may be write protected or bad path is given on the command line.");
    ASSERT_EQ(view.buttons.size(), 1u);
    EXPECT_EQ(view.buttons[0].caption, "I know it now...");
    // A lone button takes the full row of 221 pixels.
    EXPECT_EQ(view.buttons[0].geometry, QRect(6, 104, 221, 21));
}

}  // namespace
}  // namespace zelta
