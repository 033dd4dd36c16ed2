/*
 * Watches the application's events for a mouse press on a control of the dialog while the dialog
 * is inactive, and keeps that control's id until Take hands it out once. The filter only observes:
 * it returns false, so the click still reaches its widget.
 */
#include "editor/main_window/click_focus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

namespace zelta::app {

ClickFocus::ClickFocus(ui::Dialog& dialog) : QObject(&dialog), dialog_(dialog) {
    qApp->installEventFilter(this);
}

std::optional<int> ClickFocus::Take() {
    std::optional<int> pressed = pressed_;
    pressed_.reset();
    return pressed;
}

bool ClickFocus::eventFilter(QObject* watched, QEvent* event) {
    // A second click soon after the first arrives as a double click.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (!press || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != &dialog_ || dialog_.isActiveWindow()) return false;
    for (ui::Control* control : dialog_.Controls()) {
        QWidget* item = control->Widget();
        // The press may land on a child widget inside a control, so a control that is an ancestor
        // of the pressed widget matches too.
        if (item != widget && !item->isAncestorOf(widget)) continue;
        if (item->focusPolicy() & Qt::ClickFocus) pressed_ = control->Id();
        break;
    }
    return false;
}

}  // namespace zelta::app
