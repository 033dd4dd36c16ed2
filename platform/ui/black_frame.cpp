#include "platform/ui/black_frame.h"

#include <QPainter>

namespace zelta::ui {

BlackFrame::BlackFrame(int id, QWidget* parent) : QFrame(parent), Control(id) {
    setFrameStyle(QFrame::NoFrame);
    // An outline over other controls must not take their clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BlackFrame::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace zelta::ui
