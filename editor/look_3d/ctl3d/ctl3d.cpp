// The entry points: the look is a style that replaces the application's
// style while it is wanted (ctl3d_style.h), and puts it back at the end.
#include "editor/look_3d/ctl3d/ctl3d.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>

#include "editor/look_3d/ctl3d/ctl3d_style.h"

namespace {

using zelta::ctl3d::Ctl3dStyle;

bool registered = false;
// The look, once given, and the style it replaced. The look draws over a
// style of the same kind that it owns, and keeps the replaced one as its
// child, untouched: the replaced style's own proxy never points at the look,
// so it can be put back and go on after this module is unloaded, and it ends
// with the look if the application replaces the look or ends first.
QPointer<Ctl3dStyle> look;
QPointer<QStyle> replaced;

Ctl3dStyle* Look() {
    if (look) return look;
    QStyle* current = QApplication::style();
    look = new Ctl3dStyle(QStyleFactory::create(current->name()));
    replaced = current;
    current->setParent(look);
    QApplication::setStyle(look);
    return look;
}

// The application takes the look's object away with it (then nothing is
// left); else the replaced style goes back, and the look is deleted now, so
// that none of this module's objects outlives it.
void RemoveLook() {
    if (look && replaced && QCoreApplication::instance() && QApplication::style() == look.data())
        QApplication::setStyle(replaced);
    delete look.data();
    replaced = nullptr;
}

// Widgets built before their kinds changed measured their frames without the
// look: a style change makes them measure again and paint anew.
void Refresh(const QList<QWidget*>& widgets) {
    for (QWidget* widget : widgets) {
        if (widget->style() != look.data()) continue;
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(widget, &change);
        widget->update();
    }
}

}  // namespace

extern "C" {

int CTL3DREGISTER(void* instance) {
    registered = instance != nullptr;
    return registered ? 1 : 0;
}

int CTL3DUNREGISTER(void* /*instance*/) {
    RemoveLook();
    registered = false;
    return 1;
}

int CTL3DAUTOSUBCLASS(void* instance) {
    if (!registered || instance == nullptr) return 0;
    Look()->GiveEveryWindow(CTL3D_ALL);
    Refresh(QApplication::allWidgets());
    return 1;
}

int CTL3DSUBCLASSDLGEX(void* window, uint32_t flags) {
    if (!registered || window == nullptr) return 0;
    auto* given = static_cast<QWidget*>(window);
    Look()->GiveWindow(given, flags & CTL3D_ALL);
    QList<QWidget*> widgets = given->findChildren<QWidget*>();
    widgets.append(given);
    Refresh(widgets);
    return 1;
}

}  // extern "C"
