// Black frame: the outline of a rectangle, one pixel wide.
#pragma once

#include <QFrame>

#include "platform/ui/control.h"

namespace zelta::ui {

class BlackFrame : public QFrame, public Control {
    Q_OBJECT
  public:
    BlackFrame(int id, QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetText(std::string_view text) override { text_ = text; }
    std::string Text() const override { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string text_;
};

}  // namespace zelta::ui
