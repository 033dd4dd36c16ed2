// The help viewer: a window that shows the Markdown manual of a folder, with
// its contents, links, back and forward, and find. It stands where the
// platform's help viewer stood; the editor opens it at the manual's index
// and closes it when it ends. By keyboard: Tab walks the page's links, then
// the contents, the toolbar's buttons and the find field; Escape closes it.
//
// Thread safety: GUI thread only.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QUrl>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace zelta::help {

class HelpViewer : public QMainWindow {
    Q_OBJECT
  public:
    // index_file: the manual's first page; its links to other pages of the
    // folder make the contents, in their order. parent: the owner, as for
    // ShowHelpIndex.
    explicit HelpViewer(const QString& index_file, QWidget* parent = nullptr);

    // Shows the index page, as the Contents button does.
    void ShowIndex();
    // The page shown.
    QUrl Page() const;
    // The contents: titles and the pages they open.
    QListWidget* Contents() const { return contents_; }
    QTextBrowser* Browser() const { return browser_; }
    QLineEdit* FindField() const { return find_field_; }
    // Finds the next (or previous) place of the find field's text in the
    // page shown, going round at the end; selects it and returns whether
    // there was one.
    bool FindNext(bool backward = false);

  private:
    void BuildToolBar();
    void FillContents();
    void OpenContentsEntry();
    void MarkContentsEntry(const QUrl& page);

    QUrl index_;
    QTextBrowser* browser_;
    QListWidget* contents_;
    QLineEdit* find_field_;
    QLabel* find_result_;
    QAction* back_;
    QAction* forward_;
};

// WinHelp with HELP_INDEX: opens the viewer at index_file, or brings the
// open one to the front at it (a viewer of another manual is replaced).
// owner: the window that the viewer stays above, also when that window stays
// on top of all others (the viewer is its transient window), or nullptr.
HelpViewer* ShowHelpIndex(const QString& index_file, QWidget* owner = nullptr);
// WinHelp with HELP_QUIT: closes the viewer, if one is open.
void QuitHelp();
// The open viewer, or nullptr.
HelpViewer* OpenViewer();

}  // namespace zelta::help
