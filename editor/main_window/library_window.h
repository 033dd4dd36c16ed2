// The hook library's handle for a dialog: what the library posts to it (the
// capture notification) arrives through the dialog's message queue.
#pragma once

#include "platform/ui/dialog.h"
#include "zeltalib.h"

namespace zelta::app {

// Registers the dialog of id window with the library; its messages are
// posted to the GUI thread (ui::PostMessage), so the library's thread never
// waits for it. Unregisters when destroyed. handle() is 0 when the library
// had no free slot.
class LibraryWindow {
  public:
    explicit LibraryWindow(ui::WindowId window);
    ~LibraryWindow();
    LibraryWindow(const LibraryWindow&) = delete;
    LibraryWindow& operator=(const LibraryWindow&) = delete;

    ZeltaWindow handle() const { return handle_; }

  private:
    ui::WindowId window_;
    ZeltaWindow handle_;
};

}  // namespace zelta::app
