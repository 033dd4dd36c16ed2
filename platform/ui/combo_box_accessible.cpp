/*
 * Gives screen readers an interface to a ComboBox that is read from the live widget on each call
 * and keeps no state of its own. Qt asks the factory for an interface by class name, and a match
 * yields an object whose name, value, single child and actions come from the combo box.
 */
#include "platform/ui/combo_box_accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include "platform/ui/combo_box.h"

namespace zelta::ui {
namespace {

class ComboBoxAccessible : public QAccessibleWidget {
  public:
    explicit ComboBoxAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Combo()->currentText();
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == Combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Both names toggle the list: when it is open, either one closes it.
    void doAction(const QString& name) override {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
        } else if (Combo()->view()->isVisible()) {
            Combo()->hidePopup();
        } else {
            Combo()->showPopup();
        }
    }

  private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

}  // namespace

QAccessibleInterface* ComboBoxAccessibleFactory(const QString& class_name, QObject* object) {
    // Returning null lets Qt carry on with its other factories and the base class names, so a
    // plain QComboBox keeps Qt's own interface.
    if (class_name != QLatin1String(ComboBox::staticMetaObject.className())) return nullptr;
    auto* combo = qobject_cast<QComboBox*>(object);
    return combo != nullptr ? new ComboBoxAccessible(combo) : nullptr;
}

}  // namespace zelta::ui
