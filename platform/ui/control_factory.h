// Builds one template control as a child of its dialog.
#pragma once

#include <QWidget>

#include "platform/ui/control.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_units.h"

namespace zelta::ui {

// The control of the template's kind, placed at the template's position and
// size converted with units, with the template's text, enabled state and
// focus behaviour. Owned by parent.
Control* CreateControl(const ControlTemplate& control, const BaseUnits& units, QWidget* parent);

}  // namespace zelta::ui
