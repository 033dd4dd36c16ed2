// The editor's icon in the desktop's tray (the StatusNotifierItem or XEmbed
// tray, whichever Qt finds): the current map in its tooltip, the icon greyed
// with a red bar across while no map is current, and a menu to switch maps,
// show the window, start at login and quit.
//
// Without a tray on the desktop the menu still exists (tests use it) but
// nothing is shown, and the editor works as without the indicator.
//
// Thread safety: GUI thread only.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <cstdint>
#include <memory>

namespace zelta::app {

class MainWindow;

// The icon greyed, with a red bar across from its lower left to its upper
// right corner, drawn anew at each tray size so the bar shows whole.
QIcon MarkedOffIcon(const QIcon& icon);

class TrayIndicator : public QObject {
    Q_OBJECT

  public:
    // program: the path that an autostart entry runs.
    TrayIndicator(MainWindow& window, QString program);
    ~TrayIndicator() override;

    // Rebuilds the tooltip and the icon from the library's maps at once, and
    // the menu once the event loop runs again.
    void Refresh();

    QMenu& Menu() { return menu_; }
    QString ToolTip() const { return tray_.toolTip(); }
    // Whether the icon carries the mark for "no map current".
    bool MarkedOff() const { return marked_off_; }
    // The icon the tray shows now.
    QIcon Icon() const { return tray_.icon(); }

  private slots:
    void FillMenu();

  private:
    bool EditorBusy() const;
    void EnableEntries();
    void ToggleAutostart(bool on);

    MainWindow& window_;
    QString program_;
    QMenu menu_;
    QSystemTrayIcon tray_;
    QIcon icon_;
    QIcon off_icon_;  // MarkedOffIcon(icon_), made when first shown
    bool marked_off_ = false;
};

}  // namespace zelta::app
