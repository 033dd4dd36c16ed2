// Icon control: shows a named icon at 32 x 32 pixels; its text is the name.
#pragma once

#include <QLabel>

#include "platform/ui/control.h"

namespace zelta::ui {

class IconControl : public QLabel, public Control {
    Q_OBJECT
  public:
    IconControl(int id, QWidget* parent);

    QWidget* Widget() override { return this; }
    // Shows the icon of that name (see LoadIcon).
    void SetText(std::string_view name) override;
    std::string Text() const override { return name_; }

    static constexpr int kSize = 32;

  private:
    std::string name_;
};

}  // namespace zelta::ui
