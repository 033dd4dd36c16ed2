/*
 * Provides window and sound calls on top of QApplication, along with checks for a usable display.
 * The beep handler and the main window are process-wide state, kept in function statics that are
 * built on first use. Dialogs are found by walking Qt's top-level widgets, so no separate registry
 * has to be kept up to date.
 */
#include "platform/ui/window_ops.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QPointer>

#include <cstdlib>
#include <cstring>

#include "platform/ui/ansi_text.h"
#include "platform/ui/dialog.h"

namespace zelta::ui {
namespace {

std::function<void(unsigned)>& BeepHandler() {
    static std::function<void(unsigned)> handler;
    return handler;
}

// QPointer turns null when the dialog is destroyed, so MainWindow() never returns a dangling
// pointer.
QPointer<Dialog>& TheMainWindow() {
    static QPointer<Dialog> window;
    return window;
}

// A variable set to an empty string counts as not set.
bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

void MessageBeep(unsigned type) {
    // An empty handler, as at the start or after SetBeepHandler(nullptr), falls back to the system
    // beep, which ignores type.
    if (BeepHandler())
        BeepHandler()(type);
    else
        QApplication::beep();
}

void SetBeepHandler(std::function<void(unsigned type)> handler) {
    BeepHandler() = std::move(handler);
}

QWidget* ActiveWindow() {
    return QApplication::activeWindow();
}

void SetActiveWindow(QWidget* window) {
    if (window == nullptr) return;
    window->raise();
    window->activateWindow();
}

Dialog* MainWindow() {
    return TheMainWindow().data();
}

void SetMainWindow(Dialog* window) {
    TheMainWindow() = window;
}

Dialog* FindWindow(std::string_view class_name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<Dialog*>(widget);
        // Dialogs whose template has no class name are passed over. Unlike FindDialog, hidden
        // dialogs count here.
        const char* name = dialog ? dialog->Template().class_name : nullptr;
        if (name != nullptr && class_name == name) return dialog;
    }
    return nullptr;
}

Dialog* FindDialog(std::string_view template_name) {
    Dialog* newest = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<Dialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        if (template_name != dialog->Template().name) continue;
        // Several dialogs may share a template; the highest Id() wins, so of 3 and 7 the one with
        // 7 is returned.
        if (newest == nullptr || dialog->Id() > newest->Id()) newest = dialog;
    }
    return newest;
}

bool DisplayReachable(std::string* why) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Only X displays are probed. Comparing three characters lets "xcb" with options after it
    // count as X, while "offscreen" or "wayland" returns true untested.
    if (platform != nullptr && *platform != '\0' && std::strncmp(platform, "xcb", 3) != 0)
        return true;
    if (platform == nullptr && EnvironmentSet("WAYLAND_DISPLAY")) return true;
    const char* display = std::getenv("DISPLAY");
    // xcb_connect returns a connection object even on failure, so the error must be asked for
    // separately and the object released either way. A null display makes the library read DISPLAY
    // itself.
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0) return true;
    if (why != nullptr) {
        *why = std::string("cannot open the display \"") + (display ? display : "") + "\"";
        if (error == XCB_CONN_CLOSED_PARSE_ERR) *why += " (not a display name)";
        if (error == XCB_CONN_ERROR) *why += " (no X server answers there, or it refused)";
    }
    return false;
}

bool DisplayAvailable() {
    // Looks at the variables alone and connects to nothing, so true does not mean that a display
    // answers; DisplayReachable tests X displays for that.
    return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") ||
           EnvironmentSet("WAYLAND_DISPLAY");
}

}  // namespace zelta::ui
