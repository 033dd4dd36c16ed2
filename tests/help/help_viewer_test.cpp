// The help viewer as a real window on a private X server, driven by keys
// pressed on the server's own keyboard: links, back and forward, contents
// and find.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/help/help_viewer.h"
#include "platform/ui/testing/qt_environment.h"
#include "platform/ui/window_ops.h"
#include "tests/support/accessible.h"
#include "tests/support/scratch_folder.h"
// Xlib last: its macros clash with Qt's names.
#include "tests/e2e_x11/physical_keyboard.h"

namespace zelta::help {
namespace {

using zelta::testing::ServeUntil;
using zelta::testing::WriteFile;

// evdev codes of the keys pressed.
constexpr unsigned kTab = 15, kEnter = 28, kLeftCtrl = 29, kLeftShift = 42, kLeftAlt = 56, kF = 33,
                   kLeft = 105, kEscape = 1, kRight = 106, kDown = 108, kF3 = 61;
// Indexed by letter minus 'a', so the order is alphabetical although the codes follow the rows of
// the keyboard: 'n' is index 13, code 49.
constexpr unsigned kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Drops the folder, so that tests can compare pages by bare name wherever the scratch folder lies.
std::string FileName(const QUrl& url) {
    return url.fileName().toStdString();
}

// Each test starts with the viewer open at index.md, active and with no history. Keys go through
// the X server to whichever window has the focus, so tests act by key and then wait for a visible
// effect instead of calling the viewer's slots.
class HelpViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty()) {
            GTEST_SKIP() << ui::testing::EnvironmentError();
        }
        // The index links to first.md twice under different texts. That lets the tests tell the
        // contents list, which shows a page once, from the page's links, of which there are three.
        WriteFile(folder_ / "index.md",
                  "# Fixture Manual\n\nRead [First page](first.md) or [Second page](second.md), "
                  "or the [first page again](first.md).\n");
        // Two needles on one page give the search a next match to move to and a last one to wrap
        // from.
        WriteFile(folder_ / "first.md",
                  "# First page\n\nA needle here, and [the second page](second.md).\n\n"
                  "Another needle.\n");
        WriteFile(folder_ / "second.md", "# Second page\n\nBack to [the first page](first.md).\n");
        keyboard_ = std::make_unique<e2e::PhysicalKeyboard>(std::getenv("DISPLAY"));
        ASSERT_TRUE(keyboard_->ready());
        viewer_ = ShowHelpIndex(QString::fromStdString(folder_ / "index.md"));
        ASSERT_NE(viewer_, nullptr);
        // Keys pressed before the window is active would go elsewhere, so no test body starts
        // until it is.
        ASSERT_TRUE(ServeUntil([&] { return viewer_->isActiveWindow(); }));
    }
    // Also runs after a skip or a failed assertion in SetUp, when keyboard_ may still be empty and
    // no viewer may be open.
    void TearDown() override {
        keyboard_.reset();
        QuitHelp();
    }

    std::string Page() { return FileName(viewer_->Page()); }
    // Taps a key, with modifiers held, and serves events until check() holds.
    template <typename Check>
    bool Keys(std::vector<unsigned> held, unsigned key, Check check) {
        // Modifiers go down in the order given and come up in reverse, as fingers do on a chord.
        // The result is that of the wait, so check should be false before the key is pressed; a
        // condition that already holds proves nothing about the key.
        for (unsigned modifier : held) keyboard_->Press(modifier);
        keyboard_->Tap(key);
        for (auto it = held.rbegin(); it != held.rend(); ++it) keyboard_->Release(*it);
        return ServeUntil(check);
    }
    // Takes lower-case a to z only, since other characters would index outside kLetters. The wait
    // lets the find field catch up with the keys before a test presses Enter.
    void Type(const std::string& word) {
        for (char c : word) keyboard_->Tap(kLetters[c - 'a']);
        ServeUntil([&] { return viewer_->FindField()->text() == QString::fromStdString(word); });
    }
    // Finds a button by the exact text of its action and passes over buttons that have none.
    // Callers use the result without a null check, so the text must match the viewer's own.
    QToolButton* ToolButton(const QString& text) {
        for (QToolButton* button : viewer_->findChildren<QToolButton*>()) {
            if (button->defaultAction() != nullptr && button->defaultAction()->text() == text)
                return button;
        }
        return nullptr;
    }
    QString StatusText() { return viewer_->findChild<QStatusBar*>()->findChild<QLabel*>()->text(); }

    zelta::testing::ScratchFolder folder_;
    std::unique_ptr<e2e::PhysicalKeyboard> keyboard_;
    // Not owned here: QuitHelp destroys the viewer, after which this pointer must not be used.
    HelpViewer* viewer_ = nullptr;
};

TEST_F(HelpViewerTest, OpensAtTheIndexWithTheContentsOfItsLinks) {
    EXPECT_EQ(Page(), "index.md");
    EXPECT_TRUE(viewer_->Browser()->toPlainText().contains("Fixture Manual"));
    QListWidget* contents = viewer_->Contents();
    std::vector<std::string> titles;
    for (int i = 0; i < contents->count(); ++i) {
        titles.push_back(contents->item(i)->text().toStdString());
    }
    // Each page once, in the order of the index's links.
    EXPECT_EQ(titles, (std::vector<std::string>{"Fixture Manual", "First page", "Second page"}));
    // Row 0 is the index itself, so the linked pages start at row 1.
    EXPECT_EQ(contents->currentRow(), 0);
    EXPECT_FALSE(ToolButton("Back")->isEnabled());
    EXPECT_EQ(viewer_->Browser()->hasFocus(), true) << "the keyboard starts on the page";
}

TEST_F(HelpViewerTest, FollowsLinksByKeyboardAndGoesBackAndForward) {
    // Tab leads to the first link of the page, Enter follows it.
    ASSERT_TRUE(Keys({}, kTab, [&] { return viewer_->Browser()->textCursor().hasSelection(); }));
    ASSERT_TRUE(Keys({}, kEnter, [&] { return Page() == "first.md"; }));
    // The list follows the page also when a link on the page was used: first.md is row 1.
    EXPECT_EQ(viewer_->Contents()->currentRow(), 1);
    // The only link on first.md leads to second.md, so a single Tab is enough.
    ASSERT_TRUE(Keys({}, kTab, [&] { return viewer_->Browser()->textCursor().hasSelection(); }));
    ASSERT_TRUE(Keys({}, kEnter, [&] { return Page() == "second.md"; }));

    // The history is now index, first, second. Two steps back reach its start, where Back is
    // disabled; one step forward gives first.md and leaves second.md for the Forward button below.
    ASSERT_TRUE(Keys({kLeftAlt}, kLeft, [&] { return Page() == "first.md"; }));
    ASSERT_TRUE(Keys({kLeftAlt}, kLeft, [&] { return Page() == "index.md"; }));
    EXPECT_FALSE(ToolButton("Back")->isEnabled());
    ASSERT_TRUE(Keys({kLeftAlt}, kRight, [&] { return Page() == "first.md"; }));
    // The same with the toolbar's buttons, as a screen reader presses them.
    ASSERT_TRUE(zelta::testing::PressAndServe(ToolButton("Forward")));
    EXPECT_EQ(Page(), "second.md");
    ASSERT_TRUE(zelta::testing::PressAndServe(ToolButton("Back")));
    EXPECT_EQ(Page(), "first.md");
    // This button opens the index page; it is not a way to the contents list.
    ASSERT_TRUE(zelta::testing::PressAndServe(ToolButton("Contents")));
    EXPECT_EQ(Page(), "index.md");
}

TEST_F(HelpViewerTest, ContentsEntryOpensItsPage) {
    viewer_->Contents()->setFocus();
    ASSERT_TRUE(ServeUntil([&] { return viewer_->Contents()->hasFocus(); }));
    // Waiting for each row in turn makes sure that a key has taken effect before the next one is
    // sent.
    ASSERT_TRUE(Keys({}, kDown, [&] { return viewer_->Contents()->currentRow() == 1; }));
    ASSERT_TRUE(Keys({}, kDown, [&] { return viewer_->Contents()->currentRow() == 2; }));
    ASSERT_TRUE(Keys({}, kEnter, [&] { return Page() == "second.md"; }));
}

TEST_F(HelpViewerTest, FindsOnThePageAndGoesRound) {
    viewer_->Contents()->setFocus();
    ASSERT_TRUE(Keys({}, kDown, [&] { return viewer_->Contents()->currentRow() == 1; }));
    ASSERT_TRUE(Keys({}, kEnter, [&] { return Page() == "first.md"; }));

    ASSERT_TRUE(Keys({kLeftCtrl}, kF, [&] { return viewer_->FindField()->hasFocus(); }));
    Type("needle");
    QTextBrowser* browser = viewer_->Browser();
    ASSERT_TRUE(Keys({}, kEnter, [&] { return browser->textCursor().selectedText() == "needle"; }));
    // The end of the first match serves as the mark: a larger position means the second needle,
    // the same position means the search has wrapped.
    const int first = browser->textCursor().position();
    ASSERT_TRUE(Keys({}, kF3, [&] { return browser->textCursor().position() > first; }));
    EXPECT_EQ(browser->textCursor().selectedText(), "needle");
    // Past the last one it goes round to the first.
    ASSERT_TRUE(Keys({}, kF3, [&] { return browser->textCursor().position() == first; }));
    // Wrapping is also told in the status bar.
    EXPECT_FALSE(StatusText().isEmpty());
    // Backwards, too.
    ASSERT_TRUE(Keys({kLeftShift}, kF3, [&] { return browser->textCursor().position() > first; }));

    ASSERT_TRUE(Keys({kLeftCtrl}, kF, [&] { return viewer_->FindField()->hasFocus(); }));
    Type("haystack");
    // Taken after the word is typed, so that the comparison covers just the search started by
    // Enter.
    const int before = browser->textCursor().position();
    ASSERT_TRUE(Keys({}, kEnter, [&] { return StatusText().contains("haystack"); }));
    EXPECT_EQ(browser->textCursor().position(), before) << "nothing found, nothing moves";
}

// Tab walks the page's links, then the contents, the toolbar and the find
// field, and comes round to the page; each stop takes the focus.
TEST_F(HelpViewerTest, TabReachesEveryPartOfTheViewer) {
    QTextBrowser* browser = viewer_->Browser();
    std::vector<QWidget*> reached;
    bool link_reached = false;
    // Sixteen steps are an upper bound for one round, not a count of the stops. Stops met again
    // are not added twice.
    for (int i = 0; i < 16; ++i) {
        QWidget* before = QApplication::focusWidget();
        const int cursor = browser->textCursor().position();
        keyboard_->Tap(kTab);
        // Between two links the focus widget stays the browser and only its cursor moves, so
        // either change counts as a step. The result is not checked here; a part that was never
        // reached shows in the expectations after the loop.
        ServeUntil([&] {
            return QApplication::focusWidget() != before ||
                   browser->textCursor().position() != cursor;
        });
        if (QApplication::focusWidget() == browser && browser->textCursor().hasSelection())
            link_reached = true;
        if (std::find(reached.begin(), reached.end(), QApplication::focusWidget()) == reached.end())
            reached.push_back(QApplication::focusWidget());
    }
    EXPECT_TRUE(link_reached);
    auto has = [&](QWidget* w) {
        return std::find(reached.begin(), reached.end(), w) != reached.end();
    };
    EXPECT_TRUE(has(viewer_->Contents())) << "the contents";
    EXPECT_TRUE(has(viewer_->FindField())) << "the find field";
    // Either button will do, because Back is disabled while there is no history and a disabled
    // widget takes no focus.
    EXPECT_TRUE(has(ToolButton("Back")) || has(ToolButton("Contents"))) << "the toolbar";
}

// Looks at direct children only and keeps their order, so the result can be compared with the
// order of the links on the page.
std::vector<std::string> LinkNames(QAccessibleInterface* page) {
    std::vector<std::string> names;
    for (int i = 0; i < page->childCount(); ++i) {
        if (page->child(i)->role() == QAccessible::Link)
            names.push_back(page->child(i)->text(QAccessible::Name).toStdString());
    }
    return names;
}

// A screen reader finds the page's links as links, named by their text, and
// the page's text; a new page brings its own links.
TEST_F(HelpViewerTest, ScreenReadersFindThePageLinks) {
    QAccessibleInterface* page = zelta::testing::Accessible(viewer_->Browser());
    ASSERT_NE(page, nullptr);
    // Unlike the contents list, the page reports both links to first.md, each by its own text.
    EXPECT_EQ(LinkNames(page),
              (std::vector<std::string>{"First page", "Second page", "first page again"}));
    ASSERT_NE(page->textInterface(), nullptr);
    const QString text = page->textInterface()->text(0, page->textInterface()->characterCount());
    EXPECT_TRUE(text.startsWith("Fixture Manual\nRead First page")) << text.toStdString();
    EXPECT_TRUE(page->state().readOnly);
    // The same interface pointer is read again after the page changes, so its children must come
    // from the new document and not from a list kept since the first call.
    viewer_->Browser()->setSource(
        QUrl::fromLocalFile(QString::fromStdString(folder_ / "second.md")));
    EXPECT_EQ(LinkNames(page), (std::vector<std::string>{"the first page"}));
}

// Tab onto a link gives that link the focus a reader asks for (and the
// page announces it as the focus); pressing it, as a reader does, follows it.
TEST_F(HelpViewerTest, TabOntoALinkFocusesItForScreenReaders) {
    QTextBrowser* browser = viewer_->Browser();
    ASSERT_TRUE(Keys({}, kTab, [&] { return browser->textCursor().hasSelection(); }));
    QAccessibleInterface* page = zelta::testing::Accessible(browser);
    // Two links are needed: one that has the focus and one that must not have it.
    ASSERT_GT(page->childCount(), 1);
    EXPECT_TRUE(page->child(0)->state().focused);
    EXPECT_FALSE(page->child(1)->state().focused);
    ASSERT_NE(page->focusChild(), nullptr);
    EXPECT_EQ(page->focusChild()->text(QAccessible::Name).toStdString(), "First page");
    EXPECT_EQ(page->focusChild()->role(), QAccessible::Link);
    ASSERT_NE(page->child(1)->actionInterface(), nullptr);
    // Presses the second link while the first has the focus. Arriving at second.md shows that the
    // pressed link is followed and not the focused one.
    page->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(ServeUntil([&] { return Page() == "second.md"; }));
}

// From where the keyboard starts, Shift+Tab walks the page's links
// backwards and then leaves the page, as Tab does forwards.
TEST_F(HelpViewerTest, TheStartingFocusLeadsOutBackwardsToo) {
    QTextBrowser* browser = viewer_->Browser();
    ASSERT_TRUE(browser->hasFocus());
    std::vector<std::string> selected;
    // Three links take three steps and the fourth leaves the page. On that last step nothing is
    // recorded, which is why three names are expected.
    for (int i = 0; i < 4 && browser->hasFocus(); ++i) {
        const int before = browser->textCursor().selectionStart();
        Keys({kLeftShift}, kTab, [&] {
            return !browser->hasFocus() || browser->textCursor().selectionStart() != before;
        });
        if (browser->hasFocus())
            selected.push_back(browser->textCursor().selectedText().toStdString());
    }
    EXPECT_FALSE(browser->hasFocus());
    EXPECT_EQ(selected,
              (std::vector<std::string>{"first page again", "Second page", "First page"}));
}

TEST_F(HelpViewerTest, EscapeClosesTheViewer) {
    // Closing may either delete the window or just hide it. QPointer turns null on deletion, so
    // both outcomes can be tested without touching a dead object.
    QPointer<HelpViewer> viewer = viewer_;
    keyboard_->Tap(kEscape);
    EXPECT_TRUE(ServeUntil([&] { return viewer.isNull() || !viewer->isVisible(); }));
}

TEST_F(HelpViewerTest, QuitClosesTheViewer) {
    QPointer<HelpViewer> viewer = viewer_;
    QuitHelp();
    // No events are served after QuitHelp, so the viewer has to be gone by the time the call
    // returns.
    EXPECT_EQ(OpenViewer(), nullptr);
    EXPECT_TRUE(viewer.isNull());
    QuitHelp();  // a second quit is harmless
}

}  // namespace
}  // namespace zelta::help
