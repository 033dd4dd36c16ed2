/*
 * Presents a Dialog to accessibility clients through Qt's widget interface. The alert mark is a
 * dynamic property on the window that points at the text control. Role and description look it up
 * at each query, so the interface keeps no copy of it.
 */
#include "platform/ui/dialog_accessible.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include "platform/ui/dialog.h"

namespace zelta::ui {
namespace {

constexpr char kAlertProperty[] = "zelta_alert";

QWidget* AlertText(const QWidget* window) {
    // A property that was never set converts to a null pointer, so an unmarked window gives
    // nullptr here, as does one marked with a null text.
    return qobject_cast<QWidget*>(window->property(kAlertProperty).value<QObject*>());
}

class DialogAccessible : public QAccessibleWidget {
  public:
    explicit DialogAccessible(QWidget* dialog)
        : QAccessibleWidget(
              dialog, MarkedAsAlert(dialog) ? QAccessible::AlertMessage : QAccessible::Dialog) {}

    // The role follows a mark set after the interface was made.
    QAccessible::Role role() const override {
        return MarkedAsAlert(widget()) ? QAccessible::AlertMessage : QAccessible::Dialog;
    }

    QString text(QAccessible::Text kind) const override {
        QWidget* alert_text = AlertText(widget());
        if (kind != QAccessible::Description || alert_text == nullptr)
            return QAccessibleWidget::text(kind);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(alert_text);
        return spoken != nullptr ? spoken->text(QAccessible::Name) : QString();
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The unchecked cast holds because the factory builds this class only for objects that
        // qobject_cast found to be a Dialog.
        state.modal = static_cast<const Dialog*>(widget())->RunningModally();
        return state;
    }
};

}  // namespace

void MarkAsAlert(QWidget* window, QWidget* text) {
    window->setProperty(kAlertProperty, QVariant::fromValue<QObject*>(text));
}

bool MarkedAsAlert(const QWidget* window) {
    return AlertText(window) != nullptr;
}

QAccessibleInterface* DialogAccessibleFactory(const QString& class_name, QObject* object) {
    // Qt asks again with each base class's name, so a subclass of Dialog is declined under its own
    // name and accepted under Dialog's.
    if (class_name != QLatin1String(Dialog::staticMetaObject.className())) return nullptr;
    auto* dialog = qobject_cast<Dialog*>(object);
    return dialog != nullptr ? new DialogAccessible(dialog) : nullptr;
}

}  // namespace zelta::ui
