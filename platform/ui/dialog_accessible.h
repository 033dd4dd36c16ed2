// What screen readers see of a Dialog window: a dialog, or an alert for the
// boxes that tell something (MarkAsAlert), with its modal state; an alert's
// text is its description, which a screen reader reads when it shows.
#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;
class QWidget;

namespace zelta::ui {

// Exposes window as an alert whose description is what the control text
// says (its accessible name, as it is at the time asked). REQUIRES: window
// is a Dialog, text one of its controls; called before the window is first
// shown (screen readers read an alert as it appears).
void MarkAsAlert(QWidget* window, QWidget* text);
bool MarkedAsAlert(const QWidget* window);

// A factory for QAccessible::installFactory: the interface for Dialog
// objects, nullptr for anything else.
QAccessibleInterface* DialogAccessibleFactory(const QString& class_name, QObject* object);

}  // namespace zelta::ui
