// Dialog templates: the data a dialog window and its controls are built from.
//
// Positions and sizes are in dialog units of the template's font (see
// dialog_units.h). Texts are Windows-1252. A template is plain constant data;
// the tables in resources/ define the program's templates.
#pragma once

#include <cstdint>
#include <span>

#include "platform/ui/messages.h"

namespace zelta::ui {

using StyleBits = std::uint32_t;

// Window styles of a dialog.
namespace window_style {
inline constexpr StyleBits kPopup = 1u << 0;
// Shown at once when run modally; a modeless dialog is shown by ShowWindow.
inline constexpr StyleBits kVisible = 1u << 1;
inline constexpr StyleBits kCaption = 1u << 2;
inline constexpr StyleBits kSysMenu = 1u << 3;
inline constexpr StyleBits kModalFrame = 1u << 4;
inline constexpr StyleBits kMinimizeBox = 1u << 5;
// A thin border without a caption bar.
inline constexpr StyleBits kBorder = 1u << 6;
// The position counts from the screen's corner, not from the owner's
// client area.
inline constexpr StyleBits kAbsAlign = 1u << 7;
}  // namespace window_style

// Styles of the controls. Which bits a kind reads is said at each bit.
namespace style {
inline constexpr StyleBits kTabStop = 1u << 0;  // any: reached with Tab
inline constexpr StyleBits kGroup = 1u << 1;    // any: starts a group
inline constexpr StyleBits kDisabled = 1u << 2;
inline constexpr StyleBits kBorder = 1u << 3;             // edit, list box
inline constexpr StyleBits kVScroll = 1u << 4;            // list box, combo box
inline constexpr StyleBits kHScroll = 1u << 5;            // edit: scrolls horizontally
inline constexpr StyleBits kCenter = 1u << 6;             // static, edit: centred text
inline constexpr StyleBits kRight = 1u << 7;              // static, edit: right-aligned
inline constexpr StyleBits kDefault = 1u << 8;            // push button: the default one
inline constexpr StyleBits kSorted = 1u << 9;             // list box, combo box
inline constexpr StyleBits kNotify = 1u << 10;            // list box: reports clicks
inline constexpr StyleBits kUseTabStops = 1u << 11;       // list box
inline constexpr StyleBits kNoIntegralHeight = 1u << 12;  // list box
}  // namespace style

enum class ControlKind {
    kStatic,      // text, left unless kCenter or kRight; wraps words
    kBlackFrame,  // a black rectangle outline, no text
    kIcon,        // text names the icon; sized by the icon, not by cx, cy
    kGroupBox,    // a frame with a title; holds no controls of its own
    kPushButton,
    kCheckBox,  // auto check box: a click toggles it
    kEdit,      // one line
    kListBox,
    kComboBox,  // drop-down list: no typing, a list that opens
};

// What screen readers say for a control (its accessible name): its own text
// for a static, button, check box or group box that has one; else the text
// of the label that describes it (label_for, given on the label's entry),
// without a trailing colon; else name.
struct ControlTemplate {
    ControlKind kind;
    int id;  // kNoId (-1) for controls that are never addressed
    const char* text;
    StyleBits style;
    int x, y, cx, cy;
    // On a static text or group box: the id of the control it describes.
    int label_for = kNoId;
    // The name of a control that neither its own text nor a label names.
    const char* name = nullptr;
};

struct DialogTemplate {
    const char* name;        // the template's own name, e.g. "MAIN"
    const char* class_name;  // window class, or nullptr for the dialog class
    const char* caption;
    StyleBits style;   // window_style bits
    int x, y, cx, cy;  // cx, cy: the client area
    const char* font_face;
    int font_points;
    std::span<const ControlTemplate> controls;  // in template order
};

}  // namespace zelta::ui
