// Works Qt's own file dialog through its accessible interface, as a screen
// reader or an automation tool does: the field labelled "File name", the
// button that confirms, the combo box of file types.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QFileDialog>
#include <QString>
#include <functional>
#include <string>

namespace zelta::testing {

// The first accessible object under root (root included) for which match
// holds, or nullptr.
inline QAccessibleInterface* FindAccessible(
    QAccessibleInterface* root, const std::function<bool(QAccessibleInterface*)>& match) {
    if (root == nullptr) return nullptr;
    if (match(root)) return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* found = FindAccessible(root->child(i), match)) return found;
    }
    return nullptr;
}

inline QAccessibleInterface* AccessibleOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// The visible object of role whose name begins with name (mnemonics aside).
inline QAccessibleInterface* FindNamed(QWidget* window, QAccessible::Role role,
                                       const QString& name) {
    return FindAccessible(AccessibleOf(window), [&](QAccessibleInterface* object) {
        return object->role() == role && !object->state().invisible &&
               object->text(QAccessible::Name).remove('&').startsWith(name);
    });
}

// Puts text into the file name field; false when there is no such field.
inline bool EnterFileName(QFileDialog& dialog, const QString& text) {
    QAccessibleInterface* field = FindNamed(&dialog, QAccessible::EditableText, "File name");
    if (field == nullptr || field->editableTextInterface() == nullptr) return false;
    QAccessibleEditableTextInterface* editable = field->editableTextInterface();
    int length = field->textInterface() ? field->textInterface()->characterCount() : 0;
    editable->replaceText(0, length, text);
    return true;
}

// Presses the dialog's button called caption ("Open", "Save", "Cancel").
inline bool PressFileDialogButton(QFileDialog& dialog, const QString& caption) {
    QAccessibleInterface* button = FindNamed(&dialog, QAccessible::Button, caption);
    if (button == nullptr || button->actionInterface() == nullptr) return false;
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// The file type the dialog shows as chosen: the text of its second combo box
// (the first chooses the folder).
inline QString ShownFileType(QFileDialog& dialog) {
    int combos = 0;
    QAccessibleInterface* types =
        FindAccessible(AccessibleOf(&dialog), [&](QAccessibleInterface* o) {
            return o->role() == QAccessible::ComboBox && ++combos == 2;
        });
    return types == nullptr ? QString() : types->text(QAccessible::Value);
}

}  // namespace zelta::testing
