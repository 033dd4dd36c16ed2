// Static text: a caption that wraps at word breaks; "\r\n" and "\n" break
// lines. Text() gives back the bytes exactly as set.
#pragma once

#include <QLabel>

#include "platform/ui/control.h"
#include "platform/ui/dialog_template.h"

namespace zelta::ui {

class StaticText : public QLabel, public Control {
    Q_OBJECT
  public:
    // style: kCenter, kRight.
    StaticText(int id, StyleBits style, QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetText(std::string_view text) override;
    std::string Text() const override { return text_; }

  protected:
    bool NamedByOwnText() const override { return true; }

  private:
    std::string text_;
};

}  // namespace zelta::ui
