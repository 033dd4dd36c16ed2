/*
 * Shows a Markdown manual in a text browser beside a list of its pages, and keeps at most one such
 * window in open_viewer. The list is built once from the links of the index page; from then on the
 * browser's source is the one record of where the reader is. List, toolbar and ShowIndex only
 * change that source, and sourceChanged then brings the marked row up to date. ShowHelpIndex
 * makes, reuses or replaces the window, and QuitHelp destroys it.
 */
#include "platform/help/help_viewer.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include "platform/help/page_links.h"

namespace zelta::help {
namespace {

// The window deletes itself when the user closes it; QPointer then turns null, so the functions
// below do not meet a dangling pointer.
QPointer<HelpViewer> open_viewer;

// The page's file, without fragment or query, for comparing pages.
QString PageFile(const QUrl& url) {
    // toLocalFile drops the fragment and canonicalFilePath resolves symbolic links and "..", so
    // guide.md#top and sub/../guide.md compare equal. A file that does not exist gives an empty
    // string.
    return QFileInfo(url.toLocalFile()).canonicalFilePath();
}

bool IsManualPage(const QUrl& url) {
    return url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".md"));
}

// With an owner the viewer is a transient window of it, which X11 window
// managers keep above their owner; only Qt's dialog type is made transient.
// It keeps the buttons of a main window.
Qt::WindowFlags ViewerFlags(const QWidget* owner) {
    if (owner == nullptr) return Qt::Window;
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
}

// Any heading level counts, and a document without headings gives an empty title.
QString FirstHeading(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0) return block.text();
    }
    return QString();
}

}  // namespace

HelpViewer::HelpViewer(const QString& index_file, QWidget* parent)
    : QMainWindow(parent, ViewerFlags(parent)),
      index_(QUrl::fromLocalFile(QFileInfo(index_file).absoluteFilePath())),
      browser_(new QTextBrowser),
      contents_(new QListWidget),
      find_field_(new QLineEdit),
      find_result_(new QLabel) {
    setWindowTitle(tr("Mirla Manual"));
    setObjectName(QStringLiteral("help viewer"));
    browser_->setOpenExternalLinks(true);
    // Comes before setAccessibleName, which can make Qt ask for the browser's accessible
    // interface; the one made first is kept.
    ExposePageLinks(browser_);
    browser_->setAccessibleName(tr("Manual page"));
    contents_->setAccessibleName(tr("Contents"));
    find_field_->setAccessibleName(tr("Find"));
    find_field_->setPlaceholderText(tr("Find"));
    find_field_->setClearButtonEnabled(true);

    auto* splitter = new QSplitter;
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    // Only the page, at index 1, takes the extra width when the window grows; the contents keep
    // theirs.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 620});
    setCentralWidget(splitter);
    statusBar()->addWidget(find_result_);
    // Creates back_ and forward_, so it has to run before the connections below that use them.
    BuildToolBar();

    // Enter arrives as itemActivated and a mouse click as itemClicked. Where one click sends both,
    // the second call finds the page already shown and does nothing.
    connect(contents_, &QListWidget::itemActivated, this, [this] { OpenContentsEntry(); });
    connect(contents_, &QListWidget::itemClicked, this, [this] { OpenContentsEntry(); });
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpViewer::MarkContentsEntry);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    connect(find_field_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    // A result belongs to the text that was searched for, so it goes as soon as that text is
    // edited.
    connect(find_field_, &QLineEdit::textChanged, find_result_, &QLabel::clear);

    // FillContents reads the browser's document, so the index must be loaded first. The
    // sourceChanged sent by this load finds the list still empty, which is why the row is marked
    // by hand after filling.
    browser_->setSource(index_);
    FillContents();
    MarkContentsEntry(index_);
    resize(820, 640);
    // The keyboard starts on the page: Tab walks its links.
    browser_->setFocus();
}

void HelpViewer::BuildToolBar() {
    QToolBar* bar = addToolBar(tr("Navigation"));
    bar->setMovable(false);
    back_ = bar->addAction(tr("Back"), browser_, &QTextBrowser::backward);
    back_->setShortcut(QKeySequence::Back);
    back_->setEnabled(false);
    forward_ = bar->addAction(tr("Forward"), browser_, &QTextBrowser::forward);
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(false);
    QAction* index = bar->addAction(tr("Contents"), this, &HelpViewer::ShowIndex);
    index->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    bar->addSeparator();
    bar->addWidget(find_field_);
    QAction* next = bar->addAction(tr("Find next"), this, [this] { FindNext(); });
    next->setShortcut(QKeySequence::FindNext);
    QAction* previous = bar->addAction(tr("Find previous"), this, [this] { FindNext(true); });
    previous->setShortcut(QKeySequence::FindPrevious);
    auto* focus_find = new QAction(this);
    focus_find->setShortcut(QKeySequence::Find);
    connect(focus_find, &QAction::triggered, this, [this] {
        // Selecting the old text lets the next typed character replace it.
        find_field_->setFocus(Qt::ShortcutFocusReason);
        find_field_->selectAll();
    });
    addAction(focus_find);
    auto* close_viewer = new QAction(this);
    close_viewer->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close_viewer, &QAction::triggered, this, &QWidget::close);
    addAction(close_viewer);
    // Tab reaches the toolbar's buttons too, not only the mouse.
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::TabFocus);
}

// The index's links to pages of the manual, in their order, after the index
// itself.
void HelpViewer::FillContents() {
    contents_->clear();
    const QTextDocument* index = browser_->document();
    auto* first = new QListWidgetItem(FirstHeading(*index), contents_);
    // Row 0 is the index itself. ShowHelpIndex relies on this to tell which manual an open viewer
    // shows.
    first->setData(Qt::UserRole, index_);
    // Starting with the index's own file keeps links back to it out of the list.
    QStringList seen{PageFile(index_)};
    for (QTextBlock block = index->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            if (href.isEmpty()) continue;
            // Links are relative to the index. A bare "#top" resolves to the index itself and is
            // dropped by the seen test, and links to a.md#x and a.md#y give one row, titled by the
            // first.
            const QUrl page = index_.resolved(QUrl(href));
            if (!IsManualPage(page) || seen.contains(PageFile(page))) continue;
            seen.append(PageFile(page));
            auto* item = new QListWidgetItem(fragment.text().trimmed(), contents_);
            item->setData(Qt::UserRole, page);
        }
    }
}

void HelpViewer::ShowIndex() {
    browser_->setSource(index_);
}

QUrl HelpViewer::Page() const {
    return browser_->source();
}

void HelpViewer::OpenContentsEntry() {
    QListWidgetItem* item = contents_->currentItem();
    if (item == nullptr) return;
    const QUrl page = item->data(Qt::UserRole).toUrl();
    // The comparison ignores fragments, so choosing the row of the page already shown neither
    // reloads it nor loses the reader's place.
    if (PageFile(page) != PageFile(browser_->source())) browser_->setSource(page);
}

// Runs after each change of source, also through links, Back and Forward. The find result is
// cleared because it spoke of the page before.
void HelpViewer::MarkContentsEntry(const QUrl& page) {
    find_result_->clear();
    for (int i = 0; i < contents_->count(); ++i) {
        if (PageFile(contents_->item(i)->data(Qt::UserRole).toUrl()) == PageFile(page)) {
            // The row follows the page here, not the other way round, so the list's own signals
            // stay silent during the change.
            const QSignalBlocker quiet(contents_);
            contents_->setCurrentRow(i);
            return;
        }
    }
    // A page that the index does not link to has no row; no entry may look selected for it.
    contents_->clearSelection();
}

// Searches from the browser's cursor first, and only when that fails once more from the far end of
// the page. An empty field finds nothing and leaves the result label as it is.
bool HelpViewer::FindNext(bool backward) {
    const QString text = find_field_->text();
    if (text.isEmpty()) return false;
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (browser_->find(text, flags)) {
        find_result_->clear();
        return true;
    }
    // Round the end of the page.
    QTextCursor restart(browser_->document());
    restart.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    const QTextCursor before = browser_->textCursor();
    // QTextBrowser::find starts at the browser's own cursor, so that cursor has to move before the
    // second search. With the only match above the cursor, a forward search fails first and then
    // finds it from the start.
    browser_->setTextCursor(restart);
    if (browser_->find(text, flags)) {
        find_result_->setText(tr("Went round the page"));
        return true;
    }
    // Both searches failed: put back the reader's cursor and selection, which the restart had
    // moved.
    browser_->setTextCursor(before);
    find_result_->setText(tr("\"%1\" is not on this page").arg(text));
    return false;
}

HelpViewer* ShowHelpIndex(const QString& index_file, QWidget* owner) {
    const QUrl index = QUrl::fromLocalFile(QFileInfo(index_file).absoluteFilePath());
    if (open_viewer &&
        PageFile(open_viewer->Contents()->item(0)->data(Qt::UserRole).toUrl()) != PageFile(index)) {
        // Leaves open_viewer null, so the next test makes a new viewer for the other manual.
        QuitHelp();
    }
    if (!open_viewer) {
        open_viewer = new HelpViewer(index_file, owner);
        open_viewer->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        // A viewer opened by another window follows this one.
        if (open_viewer->parentWidget() != owner) open_viewer->setParent(owner, ViewerFlags(owner));
        open_viewer->ShowIndex();
    }
    // Must follow setParent, which hides a window even if it was visible. It also restores a
    // minimized viewer.
    open_viewer->showNormal();
    open_viewer->raise();
    open_viewer->activateWindow();
    return open_viewer;
}

void QuitHelp() {
    if (!open_viewer) return;
    HelpViewer* viewer = open_viewer;
    // Cleared before closing, so that OpenViewer no longer returns a window that is on its way
    // out.
    open_viewer = nullptr;
    viewer->close();
    // With WA_DeleteOnClose, close() only schedules the deletion for the event loop. Deleting here
    // destroys the viewer before QuitHelp returns, and Qt discards the pending deletion together
    // with the object.
    delete viewer;
}

HelpViewer* OpenViewer() {
    return open_viewer;
}

}  // namespace zelta::help
