// Auto check box: a click toggles it and notifies kBnClicked.
#pragma once

#include <QCheckBox>

#include "platform/ui/control.h"

namespace zelta::ui {

class CheckBox : public QCheckBox, public Control {
    Q_OBJECT
  public:
    CheckBox(int id, QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetText(std::string_view text) override;
    std::string Text() const override;

    // BM_SETCHECK: 0 clears, any other value checks; notifies nothing.
    void SetCheck(int state);
    // BM_GETCHECK: kChecked (1) or kUnchecked (0).
    int GetCheck() const;

  protected:
    bool NamedByOwnText() const override { return true; }
};

}  // namespace zelta::ui
