// One-line edit control.
//
// Notifications: kEnSetFocus and kEnKillFocus when it gains and loses the
// keyboard focus, kEnChange after its text changed (also by SetText).
#pragma once

#include <QLineEdit>
#include <cstddef>

#include "platform/ui/control.h"
#include "platform/ui/dialog_template.h"

namespace zelta::ui {

class Edit : public QLineEdit, public Control {
    Q_OBJECT
  public:
    // style: kCenter, kRight, kBorder.
    Edit(int id, StyleBits style, QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetText(std::string_view text) override;
    std::string Text() const override;

    // EM_LIMITTEXT: at most limit bytes can be typed; 0 means the largest.
    void SetLimit(std::size_t limit);
    // EM_SETSEL: selects from start to end (byte positions; end -1 runs to
    // the end of the text).
    void Select(int start, int end);
    // EM_REPLACESEL: text replaces the selection, or goes in at the caret.
    void ReplaceSelection(std::string_view text);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace zelta::ui
