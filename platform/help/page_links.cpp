/*
 * Finds the links of a text document and offers them to Qt's accessibility system as children of
 * the browser that shows it. ExposePageLinks marks a browser and installs the factory; when Qt
 * asks for that browser's interface, the factory answers with a PageAccessible, which makes a
 * LinkAccessible for a link when it is first asked for. No signal keeps the children current: the
 * page rereads its links when its children are asked for and drops the old ones if they differ.
 * The browser's text cursor is the shared state, since a link has the focus exactly when the
 * selection covers it.
 */
#include "platform/help/page_links.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>

namespace zelta::help {
namespace {

// Marks the browsers that ExposePageLinks was called for; PageFactory leaves others to Qt.
constexpr char kLinksProperty[] = "zelta_page_links";

// Lists of different length are unequal, as std::equal is given both ends. The text is not
// compared, only positions and targets.
bool SameLinks(const std::vector<PageLink>& a, const std::vector<PageLink>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.start == y.start && x.end == y.end && x.href == y.href;
    });
}

// Anchor at start, position at end. With start equal to end the result is a plain cursor without a
// selection, which the callers use to measure caret places.
QTextCursor Selecting(QTextDocument* document, int start, int end) {
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

// One link of the page; it lives in Qt's accessibility cache and is deleted
// by the page's interface when the page changes.
class LinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    LinkAccessible(QTextBrowser* browser, PageLink link) : browser_(browser), link_(link) {}

    // The interface lives in Qt's cache and can outlast the browser. The QPointer is null then,
    // and the methods that need the browser test it first.
    bool isValid() const override { return !browser_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return browser_ ? browser_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(browser_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? link_.text : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        if (!browser_) return state;
        const QTextCursor cursor = browser_->textCursor();
        // The selection must match the link exactly: for a link at [10, 14), a selection from 10
        // to 14 is focus, one from 10 to 13 is not.
        state.focused = browser_->hasFocus() && cursor.selectionStart() == link_.start &&
                        cursor.selectionEnd() == link_.end;
        return state;
    }
    QRect rect() const override {
        if (!browser_) return {};
        QTextDocument* document = browser_->document();
        // The area is the box around the caret places before and after the link. On one line, with
        // carets at x 40 and x 90, it reaches from 40 to just past 90. cursorRect works in
        // viewport coordinates, while accessibility wants screen coordinates, hence the move at
        // the end.
        const QRect first = browser_->cursorRect(Selecting(document, link_.start, link_.start));
        const QRect last = browser_->cursorRect(Selecting(document, link_.end, link_.end));
        QRect area = first.united(last);
        area.moveTopLeft(browser_->viewport()->mapToGlobal(area.topLeft()));
        return area;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is a second base class at its own address, and
        // through void* the compiler can no longer adjust the pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    // Press follows the link as Enter on it does; focus selects it, as Tab.
    void doAction(const QString& name) override {
        if (!browser_ || (name != pressAction() && name != setFocusAction())) return;
        browser_->setFocus(Qt::OtherFocusReason);
        // The selection must be in place before the key is sent, because QTextBrowser follows the
        // link its cursor selects when Return is pressed.
        browser_->setTextCursor(Selecting(browser_->document(), link_.start, link_.end));
        if (name != pressAction()) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once, so an event on the stack is enough. Following the link can
        // change the page, and this object is deleted when the page's links are next read, so use
        // no member after this call.
        QCoreApplication::sendEvent(browser_.data(), &press);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const PageLink& Link() const { return link_; }

  private:
    QPointer<QTextBrowser> browser_;
    PageLink link_;
};

// The page: its text as QAccessibleTextInterface gives it, its links as
// children.
class PageAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit PageAccessible(QTextBrowser* browser)
        : QAccessibleWidget(browser, QAccessible::EditableText) {}
    // The link interfaces belong to Qt's cache, not to this object, and would stay there without
    // this.
    ~PageAccessible() override { DropLinks(); }

    // Children made for an earlier page go; the next question makes them anew.
    void DropLinks() const {
        // Deletes the interface along with its id. Ids of links not made yet are 0 and name no
        // interface.
        for (QAccessible::Id id : link_ids_) QAccessible::deleteAccessibleInterface(id);
        link_ids_.clear();
        links_.clear();
    }

    int childCount() const override { return static_cast<int>(Links().size()); }
    QAccessibleInterface* child(int index) const override {
        // Called for its effect: it brings link_ids_ up to date, so that index is checked against
        // the page shown now.
        Links();
        if (index < 0 || index >= static_cast<int>(link_ids_.size())) return nullptr;
        if (link_ids_[index] == 0) {
            // Registering hands the new interface to Qt's cache and gives back its id. Keeping the
            // id makes later calls return the same object, which indexOfChild depends on.
            link_ids_[index] = QAccessible::registerAccessibleInterface(
                new LinkAccessible(Browser(), links_[index]));
        }
        return QAccessible::accessibleInterface(link_ids_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        Links();
        for (std::size_t i = 0; i < link_ids_.size(); ++i) {
            // Links without an interface yet are skipped, since child cannot be one of them. A
            // child from an earlier page gives -1.
            if (link_ids_[i] != 0 && QAccessible::accessibleInterface(link_ids_[i]) == child)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The link Tab selected has the focus within the page.
    QAccessibleInterface* focusChild() const override {
        for (int i = 0; i < childCount(); ++i) {
            if (child(i)->state().focused) return child(i);
        }
        return nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (child(i)->rect().contains(x, y)) return child(i);
        }
        return nullptr;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return Browser()->toPlainText();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = Browser()->isReadOnly();
        state.editable = !state.readOnly;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface over the browser's document and cursor.
    void selection(int index, int* start, int* end) const override {
        const QTextCursor cursor = Browser()->textCursor();
        // The cursor holds one selection at most, so an index other than 0 gives the empty range 0
        // to 0.
        const bool any = index == 0 && cursor.hasSelection();
        *start = any ? cursor.selectionStart() : 0;
        *end = any ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return Browser()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index != 0) return;
        QTextCursor cursor = Browser()->textCursor();
        cursor.clearSelection();
        Browser()->setTextCursor(cursor);
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0) return;
        // Positions come from outside the program, so they are brought into the document's range
        // before a cursor is set to them.
        Browser()->setTextCursor(Selecting(Browser()->document(), Clamped(start), Clamped(end)));
    }
    int cursorPosition() const override { return Browser()->textCursor().position(); }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    QString text(int start, int end) const override {
        // The range is half open: text(3, 7) gives the four characters 3 to 6. Plain text has one
        // character for each document position, with a line break between blocks, so cursor
        // positions serve as offsets.
        return Browser()->document()->toPlainText().mid(start, end - start);
    }
    // Qt counts the paragraph separator at the document's end too. An empty document has a count
    // of 1, which gives 0 here.
    int characterCount() const override { return Browser()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override {
        QRect area = Browser()->cursorRect(
            Selecting(Browser()->document(), Clamped(offset), Clamped(offset)));
        const QString character = text(offset, offset + 1);
        // A caret rectangle says nothing about the character's width, so that comes from the font.
        // At the end of the text there is no character, and the width is 1.
        area.setWidth(character.isEmpty() ? 1
                                          : Browser()->fontMetrics().horizontalAdvance(character));
        area.moveTopLeft(Browser()->viewport()->mapToGlobal(area.topLeft()));
        return area;
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Browser()->cursorForPosition(Browser()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int) override {
        const QRect area =
            Browser()->cursorRect(Selecting(Browser()->document(), Clamped(start), Clamped(start)));
        // area is relative to the viewport, so its top is the distance to scroll. With the bar at
        // 300 and a top of 450 it goes to 750, and with a top of -20 to 280. Text already in view
        // does not move.
        if (!Browser()->viewport()->rect().contains(area))
            Browser()->verticalScrollBar()->setValue(Browser()->verticalScrollBar()->value() +
                                                     area.top());
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        (void)offset;
        // Reports the whole text as a single run without attributes, whatever the offset.
        return QString();
    }

  private:
    // The cast holds because PageFactory makes this class for a QTextBrowser only.
    QTextBrowser* Browser() const { return static_cast<QTextBrowser*>(widget()); }
    int Clamped(int position) const { return std::clamp(position, 0, characterCount()); }
    const std::vector<PageLink>& Links() const {
        std::vector<PageLink> now = PageLinks(*Browser()->document());
        // The links are read anew on each call, and the children survive as long as nothing
        // changed. Otherwise DropLinks must run before the assignment, as it clears links_ and
        // would wipe the new list. Afterwards link_ids_ has one entry for each link, which child()
        // counts on.
        if (!SameLinks(now, links_)) {
            DropLinks();
            links_ = std::move(now);
            link_ids_.assign(links_.size(), 0);
        }
        return links_;
    }

    // Mutable, because Qt asks through const methods and the answer may first have to refresh both
    // lists.
    mutable std::vector<PageLink> links_;
    mutable std::vector<QAccessible::Id> link_ids_;  // 0: not made yet
};

QAccessibleInterface* PageFactory(const QString& class_name, QObject* object) {
    // Qt tries the factory with the object's class name and then those of its base classes.
    // nullptr means "not mine" and lets Qt go on looking.
    if (class_name != QLatin1String(QTextBrowser::staticMetaObject.className())) return nullptr;
    auto* browser = qobject_cast<QTextBrowser*>(object);
    if (browser == nullptr || !browser->property(kLinksProperty).toBool()) return nullptr;
    return new PageAccessible(browser);
}

// Tab selects a link: screen readers hear it as the focus.
void AnnounceSelectedLink(QTextBrowser* browser) {
    // Without this test, a find started from the find field could report focus on a link while the
    // keyboard is still in the field.
    if (!browser->hasFocus()) return;
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(browser);
    const QTextCursor cursor = browser->textCursor();
    for (int i = 0; page != nullptr && i < page->childCount(); ++i) {
        // The cast relies on page being a PageAccessible, whose children are all LinkAccessible.
        // That holds if ExposePageLinks ran before the browser's first interface was made.
        const PageLink& link = static_cast<LinkAccessible*>(page->child(i))->Link();
        if (link.start != cursor.selectionStart() || link.end != cursor.selectionEnd()) continue;
        // The event is built from the interface, since a link has no QObject to name.
        QAccessibleEvent focus(page->child(i), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        return;
    }
}

}  // namespace

std::vector<PageLink> PageLinks(const QTextDocument& document) {
    std::vector<PageLink> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            // Formatting splits a link into fragments. One with "see ", a bold "this" and " page"
            // comes as [10, 14), [14, 18) and [18, 23) and is joined to [10, 23). Links in
            // neighbouring blocks stay apart, because the block separator takes up a position
            // between them.
            if (!links.empty() && links.back().end == fragment.position() &&
                links.back().href == format.anchorHref()) {
                links.back().end += fragment.length();
                links.back().text += fragment.text();
                continue;
            }
            links.push_back({fragment.position(), fragment.position() + fragment.length(),
                             format.anchorHref(), fragment.text()});
        }
    }
    // Trimmed only after joining, or the spaces between fragments would be lost. start and end
    // still cover the untrimmed text.
    for (PageLink& link : links) link.text = link.text.trimmed();
    return links;
}

void ExposePageLinks(QTextBrowser* browser) {
    // The factory serves the whole process, so the static installs it on the first call only,
    // however many browsers follow.
    static const bool installed = (QAccessible::installFactory(PageFactory), true);
    (void)installed;
    browser->setProperty(kLinksProperty, true);
    // With browser as the context object, the connection ends when the browser does, and the
    // captured pointer is not used after that.
    QObject::connect(browser, &QTextBrowser::selectionChanged, browser,
                     [browser] { AnnounceSelectedLink(browser); });
}

}  // namespace zelta::help
