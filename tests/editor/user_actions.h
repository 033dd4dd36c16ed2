// What a user does to the editor's controls, as assistive technology and the
// keyboard and mouse reach them: buttons and boxes through Qt's
// accessibility interface, text and keys as key events, list rows and the
// wheel as mouse events on the list.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QListView>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <string>

#include "platform/ui/ansi_text.h"

namespace zelta::app::testing {

// Runs the accessible action (QAccessibleActionInterface::pressAction(),
// toggleAction(), setFocusAction()) of widget; false when it has none.
inline bool DoAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (accessible == nullptr || accessible->actionInterface() == nullptr) return false;
    if (!accessible->actionInterface()->actionNames().contains(action)) return false;
    accessible->actionInterface()->doAction(action);
    return true;
}

// Presses a button and returns once it has been clicked (the action
// animates the click, which comes a moment later) and what the click ran
// has ended.
inline void Press(QWidget* widget) {
    ASSERT_TRUE(DoAction(widget, QAccessibleActionInterface::pressAction()));
    auto* button = qobject_cast<QAbstractButton*>(widget);
    for (int i = 0; i < 1000 && button != nullptr && button->isDown(); ++i) QTest::qWait(5);
    QApplication::processEvents();
}

// Clicks a check box, as the mouse does.
inline void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Gives widget the keyboard focus, as a screen reader does, or as a click
// does for the controls that offer no such action (lists).
inline void Focus(QWidget* widget) {
    if (!DoAction(widget, QAccessibleActionInterface::setFocusAction())) {
        widget->setFocus(Qt::MouseFocusReason);
    }
    QApplication::processEvents();
}

// Types Windows-1252 text into widget, key by key.
inline void Type(QWidget* widget, const std::string& text) {
    QTest::keyClicks(widget, ui::FromAnsi(text));
}

// Selects everything in widget and deletes it, from the keyboard.
inline void ClearText(QWidget* widget) {
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Delete);
}

// Clicks row of list.
inline void ClickRow(QListView* list, int row) {
    QRect rect = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid()) << "row " << row << " is not shown";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Turns the mouse wheel over list by notches (positive: down, away from the
// top).
inline void Wheel(QListView* list, int notches) {
    QPoint at = list->viewport()->rect().center();
    QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &event);
}

}  // namespace zelta::app::testing
