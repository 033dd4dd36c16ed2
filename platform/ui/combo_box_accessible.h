// What screen readers see of a ComboBox: named by its accessible name (Qt's
// own interface names a closed combo box by its current entry on Linux),
// with the current entry as its value and the open list as its child.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace zelta::ui {

// A factory for QAccessible::installFactory: the interface for ComboBox
// objects, nullptr for anything else.
QAccessibleInterface* ComboBoxAccessibleFactory(const QString& class_name, QObject* object);

}  // namespace zelta::ui
