// Push button: a click (or Space, or Enter while it has the focus) notifies
// kBnClicked.
#pragma once

#include <QPushButton>

#include "platform/ui/control.h"

namespace zelta::ui {

class PushButton : public QPushButton, public Control {
    Q_OBJECT
  public:
    // is_default: the dialog's default button, pressed by Enter.
    PushButton(int id, bool is_default, QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetText(std::string_view text) override;
    std::string Text() const override;

    // The dialog's own default button, whatever button has the focus now.
    bool TemplateDefault() const { return template_default_; }

  protected:
    bool NamedByOwnText() const override { return true; }
    // A button is the default while it has the focus; once the focus leaves
    // the buttons, only the dialog's own default button is (Qt would keep
    // the first button that ever had the focus as the default).
    void focusOutEvent(QFocusEvent* event) override;
    // The focused button shows a focus mark inside its frame.
    void paintEvent(QPaintEvent* event) override;

  private:
    bool template_default_;
};

}  // namespace zelta::ui
