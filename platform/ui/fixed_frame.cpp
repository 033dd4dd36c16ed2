/*
 * Translates a window's Qt flags into the _MOTIF_WM_HINTS property and writes it straight to the X
 * server. KeepFrameFixed first makes sure that it runs on X11 with a native window, then fills the
 * function and decoration masks and replaces the property as a whole.
 */
#include "platform/ui/fixed_frame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zelta::ui {
namespace {

// The Motif window manager hints, as window managers read them.
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kFunctionMinimize = 1u << 3;
constexpr std::uint32_t kFunctionClose = 1u << 5;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorTitle = 1u << 3;
constexpr std::uint32_t kDecorMenu = 1u << 4;
constexpr std::uint32_t kDecorMinimize = 1u << 5;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    // A failed request yields no reply; it becomes XCB_ATOM_NONE, on which the caller gives up.
    // The reply belongs to the caller and is released with free, which accepts null.
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

void KeepFrameFixed(QWindow* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The handle is tested because winId() below would otherwise create the native window.
    if (x11 == nullptr || window == nullptr || window->handle() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    if (connection == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const Qt::WindowFlags flags = window->flags();
    // Words: valid fields, functions, decorations, and two left unused. Title, system menu and
    // close flags together give 3, 0x24, 0x1A, 0, 0; a frameless window keeps 0 as its
    // decorations, which means none.
    std::uint32_t hints[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove, 0, 0, 0};
    if (!(flags & Qt::FramelessWindowHint) && (flags & Qt::WindowTitleHint)) {
        hints[2] = kDecorBorder | kDecorTitle;
        if (flags & Qt::WindowSystemMenuHint) hints[2] |= kDecorMenu;
        if (flags & Qt::WindowMinimizeButtonHint) hints[2] |= kDecorMinimize;
    }
    if (flags & Qt::WindowMinimizeButtonHint) hints[1] |= kFunctionMinimize;
    if (flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)) hints[1] |= kFunctionClose;
    const xcb_atom_t atom = Atom(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE) return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), atom, atom, 32, 5, hints);
    // xcb only queues requests; flushing sends the change now.
    xcb_flush(connection);
}

}  // namespace zelta::ui
