// Keeps the user's input from every window of the program but one, for as
// long as it lives: the modality of a dialog that must not be activated.
#pragma once

#include <QObject>
#include <QWidget>

namespace zelta::ui {

class InputBlocker : public QObject {
    Q_OBJECT
  public:
    // REQUIRES: a QApplication exists; allowed outlives the blocker.
    explicit InputBlocker(QWidget* allowed);
    ~InputBlocker() override;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override;

  private:
    QWidget* allowed_;
};

}  // namespace zelta::ui
