// Dialogs by WindowId, so that another thread can post to a dialog without
// holding a pointer that its end could leave dangling.
//
// Thread safety: all functions may be called from any thread; one mutex
// guards the table.
#pragma once

#include <QEvent>
#include <cstdint>

#include "platform/ui/dialog.h"

namespace zelta::ui {

// The event that carries a posted message to the dialog's thread.
class PostedMessage : public QEvent {
  public:
    PostedMessage(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam)
        : QEvent(Type()), message(message), wparam(wparam), lparam(lparam) {}
    static QEvent::Type Type();

    const std::uint32_t message;
    const std::uint32_t wparam;
    const std::uint32_t lparam;
};

// A new id (never 0) for dialog.
WindowId RegisterWindow(Dialog* dialog);
// After this, PostMessage to id finds nothing; messages already posted are
// discarded with the dialog.
void UnregisterWindow(WindowId id);

}  // namespace zelta::ui
