/*
 * Ties a registration with the library to an object's lifetime and carries the window id through
 * the library's context pointer as a plain integer, so the callback posts by id and dereferences
 * no window object.
 */
#include "editor/main_window/library_window.h"

#include <cstdint>

#include "zelta_keyboard.h"

namespace zelta::app {

namespace {

void PostToDialog(void* context, std::uint32_t message, std::uint32_t wparam,
                  std::uint32_t lparam) {
    auto window = static_cast<ui::WindowId>(reinterpret_cast<std::uintptr_t>(context));
    ui::PostMessage(window, message, wparam, lparam);
}

}  // namespace

LibraryWindow::LibraryWindow(ui::WindowId window)
    : window_(window),
      handle_(ZeltaRegisterWindow(PostToDialog,
                                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)))) {}

LibraryWindow::~LibraryWindow() {
    if (handle_ != 0) ZeltaUnregisterWindow(handle_);
}

}  // namespace zelta::app
