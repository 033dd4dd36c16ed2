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

  protected:
    bool NamedByOwnText() const override { return true; }
};

}  // namespace zelta::ui
