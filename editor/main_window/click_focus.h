// The control that a click into an inactive window chose for the focus.
//
// A click into a window that is not active activates it; the click's control
// must then keep the focus, as the window system gives it, rather than the
// control that activation gives the focus to by default. With X, the
// activation may come before or after the click; this remembers a click that
// came first.
#pragma once

#include <QObject>
#include <optional>

namespace zelta::ui {
class Dialog;
}

namespace zelta::app {

class ClickFocus : public QObject {
    Q_OBJECT

  public:
    // REQUIRES: dialog outlives this; a QApplication exists.
    explicit ClickFocus(ui::Dialog& dialog);

    // On the dialog's activation: the id of the control pressed with a mouse
    // button while the dialog was not active, if that control takes the focus
    // on a click; forgets it.
    std::optional<int> Take();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ui::Dialog& dialog_;
    std::optional<int> pressed_;
};

}  // namespace zelta::app
