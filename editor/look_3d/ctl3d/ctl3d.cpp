// Bevelled controls through a style sheet: raised buttons, sunken lists,
// edits and combo boxes on the face of the window, in the palette's colours.
#include "editor/look_3d/ctl3d/ctl3d.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace {

bool registered = false;

// Every colour comes from the palette, so that a dark desktop theme gives
// dark fields with light text: the face is the window colour, the bevels are
// the light and dark shades, fields are base with text. A focused control
// gets a border in the highlight colour.
constexpr const char* kFace =
    "QDialog, QWidget#ZELTAWINDOW { background: palette(window); color: palette(window-text); }";
constexpr const char* kButtons =
    "QPushButton { background: palette(button); color: palette(button-text);"
    " border-style: outset; border-width: 2px;"
    " border-color: palette(light) palette(dark) palette(dark) palette(light); }"
    "QPushButton:pressed { border-style: inset;"
    " border-color: palette(dark) palette(light) palette(light) palette(dark); }"
    "QPushButton:focus { border-style: solid; border-color: palette(highlight); }";
constexpr const char* kSunken =
    " { background: palette(base); color: palette(text); border-style: inset; border-width: 2px;"
    " border-color: palette(dark) palette(light) palette(light) palette(dark); }";
constexpr const char* kSunkenFocus =
    ":focus { border-style: solid; border-color: palette(highlight); }";
// Check boxes keep the style's own indicator: a style sheet rule on them
// would take it away until the box is checked.
constexpr const char* kStatics = "QLabel { background: transparent; }";
constexpr const char* kFrames = "QGroupBox { border: 1px solid palette(dark); margin-top: 6px; }";

QString Sunken(const char* selector) {
    return QString(selector) + kSunken + selector + kSunkenFocus;
}

QString SheetFor(uint32_t flags) {
    QString sheet = kFace;
    if (flags & CTL3D_BUTTONS) sheet += kButtons;
    if (flags & CTL3D_LISTBOXES) sheet += Sunken("QListWidget") + Sunken("QListView");
    if (flags & CTL3D_EDITS) sheet += Sunken("QLineEdit");
    if (flags & CTL3D_COMBOS) sheet += Sunken("QComboBox");
    if (flags & CTL3D_STATICTEXTS) sheet += kStatics;
    if (flags & CTL3D_STATICFRAMES) sheet += kFrames;
    return sheet;
}

}  // namespace

extern "C" {

int CTL3DREGISTER(void* instance) {
    registered = instance != nullptr;
    return registered ? 1 : 0;
}

int CTL3DUNREGISTER(void* instance) {
    if (registered && instance != nullptr) static_cast<QApplication*>(instance)->setStyleSheet({});
    registered = false;
    return 1;
}

int CTL3DAUTOSUBCLASS(void* instance) {
    if (!registered || instance == nullptr) return 0;
    static_cast<QApplication*>(instance)->setStyleSheet(SheetFor(CTL3D_ALL));
    return 1;
}

int CTL3DSUBCLASSDLGEX(void* window, uint32_t flags) {
    if (!registered || window == nullptr) return 0;
    static_cast<QWidget*>(window)->setStyleSheet(SheetFor(flags));
    return 1;
}

}  // extern "C"
