/*
 * Outlines an area with dots and leaves the painter's state as it was.
 */
#include "platform/ui/focus_mark.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace zelta::ui {

void DrawFocusMark(QPainter& painter, const QWidget& widget, const QRect& area) {
    QPen pen(widget.palette().color(QPalette::Text));
    pen.setStyle(Qt::DotLine);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt's outline reaches one pixel beyond width and height, so both shrink to stay inside area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.restore();
}

}  // namespace zelta::ui
