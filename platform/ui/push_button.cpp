/*
 * Ties Qt's push button to the Control interface: a click becomes a kBnClicked notification, and
 * the default mark follows the focus. Qt moves that mark by itself as buttons gain focus;
 * focusOutEvent takes it back, with template_default_ as the record of which button may keep it.
 */
#include "platform/ui/push_button.h"

#include <QFocusEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ui/ansi_text.h"
#include "platform/ui/focus_mark.h"
#include "platform/ui/messages.h"

namespace zelta::ui {

PushButton::PushButton(int id, bool is_default, QWidget* parent)
    : QPushButton(parent), Control(id), template_default_(is_default) {
    // Enter presses the focused button, as in every dialog of the system.
    setAutoDefault(true);
    setDefault(is_default);
    connect(this, &QAbstractButton::clicked, this, [this] { Notify(kBnClicked); });
}

void PushButton::SetText(std::string_view text) {
    setText(FromAnsi(text));
    TextChanged();
}

void PushButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    // A sixth of the shorter side, but at least 2 pixels: 75 by 23 gives 3, a height of 10 gives
    // 2.
    const int inset = std::max(2, std::min(width(), height()) / 6);
    DrawFocusMark(painter, *this, rect().adjusted(inset, inset, -inset, -inset));
}

void PushButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    // A popup borrows the focus only while it is open, so the default mark stays.
    if (event->reason() == Qt::PopupFocusReason) return;
    for (PushButton* button : window()->findChildren<PushButton*>()) {
        // findChildren also reaches buttons in nested windows, whose default marks must stay as
        // they are.
        if (button->window() == window() && button->isDefault() && !button->hasFocus() &&
            !button->template_default_)
            button->setDefault(false);
    }
}

std::string PushButton::Text() const {
    return ToAnsi(text());
}

}  // namespace zelta::ui
