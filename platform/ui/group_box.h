// Group box: a frame with a title over other controls of the same dialog,
// which stay the dialog's own children.
#pragma once

#include <QGroupBox>

#include "platform/ui/control.h"

namespace zelta::ui {

class GroupBox : public QGroupBox, public Control {
    Q_OBJECT
  public:
    GroupBox(int id, QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetText(std::string_view text) override;
    std::string Text() const override;

  protected:
    bool NamedByOwnText() const override { return true; }
};

}  // namespace zelta::ui
