/*
 * Turns a control template into a live widget in two steps. NewControl picks the class from the
 * kind, then CreateControl applies what the kinds share: geometry, focus policy, enabled state,
 * texts and object name. Icons and combo boxes differ only in how the template's size is used.
 */
#include "platform/ui/control_factory.h"

#include "platform/ui/ansi_text.h"
#include "platform/ui/black_frame.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/group_box.h"
#include "platform/ui/icon_control.h"
#include "platform/ui/list_box.h"
#include "platform/ui/push_button.h"
#include "platform/ui/static_text.h"

namespace zelta::ui {
namespace {

// The pixel rectangle matters here only to the combo box, which needs the template's full height
// to size its open list; the others get their geometry later.
Control* NewControl(const ControlTemplate& control, const QRect& pixels, QWidget* parent) {
    const StyleBits style = control.style;
    switch (control.kind) {
        case ControlKind::kStatic:
            return new StaticText(control.id, style, parent);
        case ControlKind::kBlackFrame:
            return new BlackFrame(control.id, parent);
        case ControlKind::kIcon:
            return new IconControl(control.id, parent);
        case ControlKind::kGroupBox:
            return new GroupBox(control.id, parent);
        case ControlKind::kPushButton:
            return new PushButton(control.id, (style & style::kDefault) != 0, parent);
        case ControlKind::kCheckBox:
            return new CheckBox(control.id, parent);
        case ControlKind::kEdit:
            return new Edit(control.id, style, parent);
        case ControlKind::kListBox:
            return new ListBox(control.id, style, parent);
        case ControlKind::kComboBox:
            return new ComboBox(control.id, style, pixels.height(), parent);
    }
    // Reached only for a kind outside the cases above; CreateControl then returns null before
    // touching a widget.
    return nullptr;
}

bool TakesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::kPushButton:
        case ControlKind::kCheckBox:
        case ControlKind::kEdit:
        case ControlKind::kListBox:
        case ControlKind::kComboBox:
            return true;
        default:
            return false;
    }
}

}  // namespace

Control* CreateControl(const ControlTemplate& control, const BaseUnits& units, QWidget* parent) {
    const QRect pixels = UnitsToPixels(units, QRect(control.x, control.y, control.cx, control.cy));
    Control* result = NewControl(control, pixels, parent);
    if (result == nullptr) return nullptr;
    QWidget* widget = result->Widget();
    switch (control.kind) {
        case ControlKind::kIcon:
            widget->move(pixels.topLeft());  // icons keep their own size
            break;
        // The template's height has already gone to the list; using it for the widget too would
        // stretch the closed field over the controls below.
        case ControlKind::kComboBox:
            // The closed field is as high as its font needs.
            widget->setGeometry(pixels.x(), pixels.y(), pixels.width(),
                                widget->sizeHint().height());
            break;
        default:
            widget->setGeometry(pixels);
    }
    // StrongFocus accepts Tab and clicks. Without kTabStop a click still focuses the control but
    // Tab passes it by; the kinds that take no focus ignore the bit.
    if (TakesFocus(control.kind))
        widget->setFocusPolicy((control.style & style::kTabStop) ? Qt::StrongFocus
                                                                 : Qt::ClickFocus);
    else
        widget->setFocusPolicy(Qt::NoFocus);
    widget->setEnabled((control.style & style::kDisabled) == 0);
    // A template's texts are Windows-1252, whatever the texts of the file are.
    ScopedTextEncoding template_texts(TextEncoding::kWindows1252);
    if (control.name != nullptr) result->SetFallbackName(FromWindows1252(control.name));
    // Has to run while template_texts is in scope, since the text is handed over as raw bytes; the
    // name above is converted explicitly.
    if (control.text != nullptr) result->SetText(control.text);
    widget->setObjectName(QString::number(control.id));
    return result;
}

}  // namespace zelta::ui
