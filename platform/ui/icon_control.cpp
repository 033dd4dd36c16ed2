/*
 * Shows a named icon in a label of fixed size that lets mouse events through.
 */
#include "platform/ui/icon_control.h"

#include "platform/ui/icons.h"

namespace zelta::ui {

IconControl::IconControl(int id, QWidget* parent) : QLabel(parent), Control(id) {
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconControl::SetText(std::string_view name) {
    name_ = name;
    const QIcon icon = LoadIcon(name);
    // An unknown name removes the previous picture, yet Text still returns that name.
    if (icon.isNull())
        clear();
    else
        setPixmap(icon.pixmap(kSize, kSize));
}

}  // namespace zelta::ui
