// The main window by keyboard alone. Its template has no tab stops, so the
// window builds its own Tab chain, in the order of editing a key: the map
// list, Maptool, the two key lists, Shift, Ctrl, Alt, the replacement text,
// the character picker, Add, Remove, Kill, Make Map Selector, Font, Settings,
// Hide, (c) and ?.
//
// The key field is left out of the chain: while it has the focus every key
// is captured, Tab included, so Tab could never lead out of it again. Alt+K
// (the "Key" group's letter) puts the focus into it; the next key pressed is
// captured, and then the focus goes on to the replacement text. A click into
// the field captures key after key, as it always did.
//
// Thread safety: GUI thread only.
#pragma once

#include <QKeySequence>
#include <QObject>

namespace zelta::ui {
class Dialog;
}

namespace zelta::app {

// The shortcut that puts the focus into the key field.
inline const QKeySequence kKeyFieldShortcut{Qt::ALT | Qt::Key_K};

class KeyboardNavigation : public QObject {
    Q_OBJECT
  public:
    // Sets up the Tab chain and the shortcut of window (the main window);
    // lives as the window's child.
    explicit KeyboardNavigation(ui::Dialog& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildTabChain();
    void EnterKeyField();
    void AfterCommand(int id, int code);

    ui::Dialog& window_;
    bool entered_by_shortcut_ = false;
};

}  // namespace zelta::app
