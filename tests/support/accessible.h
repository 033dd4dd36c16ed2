// Drives widgets through Qt's accessibility interface, as a screen reader or
// an automation tool does: press, toggle, set a text, read a name.
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/ui/dialog.h"
#include "platform/ui/window_ops.h"
#include "tests/support/serve_until.h"

namespace zelta::testing {

inline QAccessibleInterface* Accessible(QWidget* widget) {
    return widget == nullptr ? nullptr : QAccessible::queryAccessibleInterface(widget);
}

// Runs the named action (QAccessibleActionInterface::pressAction(), ...);
// false when the widget offers none of that name.
inline bool DoAccessibleAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* accessible = Accessible(widget);
    if (accessible == nullptr || accessible->actionInterface() == nullptr) return false;
    if (!accessible->actionInterface()->actionNames().contains(action)) return false;
    accessible->actionInterface()->doAction(action);
    return true;
}

inline bool Press(QWidget* widget) {
    return DoAccessibleAction(widget, QAccessibleActionInterface::pressAction());
}

inline bool Toggle(QWidget* widget) {
    return DoAccessibleAction(widget, QAccessibleActionInterface::toggleAction());
}

// Replaces the whole text of an editable widget; false when it is not one.
inline bool ReplaceText(QWidget* widget, const QString& text) {
    QAccessibleInterface* accessible = Accessible(widget);
    if (accessible == nullptr || accessible->editableTextInterface() == nullptr) return false;
    const int length = accessible->textInterface()->characterCount();
    accessible->editableTextInterface()->replaceText(0, length, text);
    return true;
}

// Presses a button as Press does and serves events until the click is
// through (an accessible press clicks a moment later, as a user would).
inline bool PressAndServe(QAbstractButton* button) {
    if (!Press(button)) return false;
    return ServeUntil([button] { return !button->isDown(); });
}

// Runs action once with the dialog of that template as soon as it is open;
// keep the returned timer alive until then.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenDialogOpens(
    const char* template_name, std::function<void(ui::Dialog*)> action) {
    auto timer = std::make_unique<QTimer>();
    QTimer* raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, [raw, template_name, action] {
        ui::Dialog* dialog = ui::FindDialog(template_name);
        if (dialog == nullptr) return;
        raw->stop();
        action(dialog);
    });
    timer->start(5);
    return timer;
}

inline QString AccessibleText(QWidget* widget, QAccessible::Text kind = QAccessible::Name) {
    QAccessibleInterface* accessible = Accessible(widget);
    return accessible == nullptr ? QString() : accessible->text(kind);
}

}  // namespace zelta::testing
