// What screen readers see of a read-only Edit that a shortcut focuses: an
// editable-text object in the read-only state, named and described as any
// widget, its text readable through QAccessibleTextInterface, and a focus
// action whose key binding is the shortcut. Qt's own interface for a line
// edit offers no key binding but a buddy label's "&" letter, and it cannot
// be extended, so this one stands in its place.
//
// Thread safety: GUI thread only.
#pragma once

class QKeySequence;

namespace zelta::ui {

class Edit;

// Gives edit the interface above, with shortcut as its focus action's key
// binding (and its accelerator); an interface made for edit before gives
// way. Editing through the interface is not offered.
// REQUIRES: edit is read-only; called before edit is first shown, while no
// screen reader holds its earlier interface.
void ExposeReadOnlyEdit(Edit* edit, const QKeySequence& shortcut);

}  // namespace zelta::ui
