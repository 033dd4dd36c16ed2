/*
 * Keeps a table from WindowId to dialog, so that a thread can address a dialog by number instead
 * of by pointer. RegisterWindow hands out an id, PostMessage looks it up and queues a
 * PostedMessage through Qt, and UnregisterWindow ends the id. All three take the same mutex, so a
 * lookup and the posting that follows it are one step as seen by the other two.
 */
#include "platform/ui/window_registry.h"

#include <QCoreApplication>
#include <mutex>
#include <unordered_map>

namespace zelta::ui {
namespace {

// The mutex guards both the table and last; reading either without it would race with a
// registration on another thread.
struct Registry {
    std::mutex mutex;
    std::unordered_map<WindowId, Dialog*> dialogs;
    WindowId last = 0;
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive at once.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

QEvent::Type PostedMessage::Type() {
    // registerEventType reserves a new number at each call, so the static keeps the first one;
    // otherwise two messages would carry different types and a receiver could not recognise them.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowId RegisterWindow(Dialog* dialog) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Skips 0 and ids still in use. From the start last goes from 0 to 1, the first id; if the
    // counter comes round to 0 while 1 and 2 are still registered, the loop runs on to 3.
    do {
        ++registry.last;
    } while (registry.last == 0 || registry.dialogs.count(registry.last) != 0);
    registry.dialogs.emplace(registry.last, dialog);
    return registry.last;
}

void UnregisterWindow(WindowId id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Erasing an id that is not in the table does nothing, so a second call is harmless.
    registry.dialogs.erase(id);
}

bool PostMessage(WindowId window, std::uint32_t message, std::uint32_t wparam,
                 std::uint32_t lparam) {
    Registry& registry = TheRegistry();
    // Posting under the lock: the dialog cannot finish unregistering, and so
    // cannot be destroyed, before its event is queued.
    std::lock_guard lock(registry.mutex);
    auto found = registry.dialogs.find(window);
    // An id that was never given out or is already unregistered ends here, before an event is
    // allocated.
    if (found == registry.dialogs.end()) return false;
    // Qt's queue takes ownership of the event, so it must come from new and is not deleted here.
    // The handler runs later, from the event loop of the dialog's thread; true therefore means
    // queued, not handled.
    QCoreApplication::postEvent(found->second, new PostedMessage(message, wparam, lparam));
    return true;
}

}  // namespace zelta::ui
