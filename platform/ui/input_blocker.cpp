/*
 * Filters the events of the whole application while an instance exists, swallowing user input
 * meant for widgets outside the allowed window. Painting, timers and other events pass untouched.
 */
#include "platform/ui/input_blocker.h"

#include <QApplication>
#include <QEvent>

namespace zelta::ui {
namespace {

bool IsUserInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Qt sends this ahead of a key press to settle shortcuts, so it is stopped along with the
        // keys.
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            // A close() call from code is not spontaneous and still goes through.
            return event.spontaneous();  // the title bar's close button
        default:
            return false;
    }
}

}  // namespace

InputBlocker::InputBlocker(QWidget* allowed) : allowed_(allowed) {
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
    qApp->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* target, QEvent* event) {
    if (!IsUserInput(*event)) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    if (widget == nullptr) {
        // Input reaches the widgets through their windows; judge by those.
        return false;
    }
    // Returning true ends delivery. Comparing top-level windows lets the children of the allowed
    // window keep their input.
    return widget->window() != allowed_->window();
}

}  // namespace zelta::ui
