// Bevelled controls through a style sheet: raised buttons, sunken lists,
// edits and combo boxes on the grey face of the window.
#include "editor/app/ctl3d/ctl3d.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace {

// Set by CTL3DREGISTER and cleared by CTL3DUNREGISTER; while it is false, both subclass calls
// return 0 and style nothing.
bool registered = false;

constexpr const char* kFace = "QDialog, QWidget#ZELTAWINDOW { background: #c0c0c0; }";
constexpr const char* kButtons =
    "QPushButton { background: #c0c0c0; border-style: outset; border-width: 2px;"
    " border-color: #ffffff #808080 #808080 #ffffff; }"
    "QPushButton:pressed { border-style: inset;"
    " border-color: #808080 #ffffff #ffffff #808080; }";
// Only the declaration block: SheetFor puts the selector in front, so that lists, edits and combo
// boxes share one look.
constexpr const char* kSunken =
    " { background: #ffffff; border-style: inset; border-width: 2px;"
    " border-color: #808080 #ffffff #ffffff #808080; }";
constexpr const char* kStatics = "QLabel, QCheckBox { background: transparent; }";
constexpr const char* kFrames = "QGroupBox { border: 1px solid #808080; margin-top: 6px; }";

// The face rule goes in whatever the flags are, so flags of 0 still give the grey background.
QString SheetFor(uint32_t flags) {
    QString sheet = kFace;
    if (flags & CTL3D_BUTTONS) sheet += kButtons;
    if (flags & CTL3D_LISTBOXES) sheet += QString("QListWidget, QListView") + kSunken;
    if (flags & CTL3D_EDITS) sheet += QString("QLineEdit") + kSunken;
    if (flags & CTL3D_COMBOS) sheet += QString("QComboBox") + kSunken;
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
    // Empties the application's sheet only; a sheet that CTL3DSUBCLASSDLGEX set on a single window
    // stays there.
    if (registered && instance != nullptr) static_cast<QApplication*>(instance)->setStyleSheet({});
    registered = false;
    return 1;
}

int CTL3DAUTOSUBCLASS(void* instance) {
    if (!registered || instance == nullptr) return 0;
    // A cast from void* adjusts nothing, so instance must have been converted from a QApplication
    // pointer.
    static_cast<QApplication*>(instance)->setStyleSheet(SheetFor(CTL3D_ALL));
    return 1;
}

int CTL3DSUBCLASSDLGEX(void* window, uint32_t flags) {
    if (!registered || window == nullptr) return 0;
    // Likewise, window must have been converted from a QWidget pointer, not from one to another
    // base of the object.
    static_cast<QWidget*>(window)->setStyleSheet(SheetFor(flags));
    return 1;
}

}  // extern "C"
