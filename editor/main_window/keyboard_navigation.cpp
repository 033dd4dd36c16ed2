/*
 * Gives the main window its Tab order and a shortcut into the key field, and leads the focus out
 * again after one captured key. EnterKeyField sets entered_by_shortcut_, and AfterCommand uses it
 * up once the capture command has been handled. The event filter drops the flag when the focus
 * leaves the key field earlier, so a later capture started by a click is not cut short.
 */
#include "editor/main_window/keyboard_navigation.h"

#include <QEvent>
#include <QShortcut>
#include <QWidget>

#include "platform/ui/dialog.h"
#include "resources/ids/main_window_ids.h"

namespace zelta::app {
namespace {

namespace main_ids = resources::main_ids;

constexpr int kTabChain[] = {
    main_ids::kMapList,         main_ids::kMapTool, main_ids::kKeyList,  main_ids::kTextList,
    main_ids::kShiftBox,        main_ids::kCtrlBox, main_ids::kAltBox,   main_ids::kTextEdit,
    main_ids::kCharacterPicker, main_ids::kAdd,     main_ids::kRemove,   main_ids::kKill,
    main_ids::kMakeSelector,    main_ids::kFont,    main_ids::kSettings, main_ids::kHide,
    main_ids::kAbout,           main_ids::kHelp,
};

}  // namespace

KeyboardNavigation::KeyboardNavigation(ui::Dialog& window) : QObject(&window), window_(window) {
    BuildTabChain();
    auto* shortcut = new QShortcut(kKeyFieldShortcut, &window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { EnterKeyField(); });
    connect(&window, &ui::Dialog::CommandHandled, this,
            [this](int id, int code) { AfterCommand(id, code); });
    if (QWidget* field = window.ItemWidget(main_ids::kKeyField)) field->installEventFilter(this);
}

void KeyboardNavigation::BuildTabChain() {
    QWidget* previous = nullptr;
    for (int id : kTabChain) {
        QWidget* widget = window_.ItemWidget(id);
        // An item without a widget is skipped and its neighbours are linked directly: A, B, C
        // becomes A, C when B is absent.
        if (widget == nullptr) continue;
        widget->setFocusPolicy(Qt::StrongFocus);
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    // Reached by a click or the shortcut only.
    if (QWidget* field = window_.ItemWidget(main_ids::kKeyField))
        field->setFocusPolicy(Qt::ClickFocus);
}

void KeyboardNavigation::EnterKeyField() {
    QWidget* field = window_.ItemWidget(main_ids::kKeyField);
    // A field that already has the focus is left as it is, so the shortcut does not turn a capture
    // begun by a click into one that ends after a single key.
    if (field == nullptr || !field->isEnabled() || field->hasFocus()) return;
    window_.FocusItem(main_ids::kKeyField);
    // Read back rather than set to true: if the field did not get the focus, a later capture must
    // not move it.
    entered_by_shortcut_ = field->hasFocus();
}

void KeyboardNavigation::AfterCommand(int id, int code) {
    if (id != main_ids::kCaptureCommand || code != main_ids::kCaptureCode) return;
    if (!entered_by_shortcut_) return;
    entered_by_shortcut_ = false;
    window_.FocusItem(main_ids::kTextEdit);
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) entered_by_shortcut_ = false;
    return QObject::eventFilter(watched, event);
}

}  // namespace zelta::app
