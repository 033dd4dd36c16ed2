/*
 * Paints a control's border as four filled bands, with one colour for top and left and one for
 * bottom and right, both from the palette.
 */
#include "editor/look_3d/ctl3d/ctl3d_edge.h"

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace zelta::ctl3d {

void DrawEdge(QPainter& painter, const QRect& rect, const QPalette& palette, Edge edge) {
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor top_left = edge == Edge::kFocused  ? palette.color(QPalette::Highlight)
                            : edge == Edge::kRaised ? light
                                                    : dark;
    const QColor bottom_right = edge == Edge::kFocused  ? top_left
                                : edge == Edge::kRaised ? dark
                                                        : light;
    const int w = kEdgeWidth;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), w), top_left);
    painter.fillRect(QRect(rect.left(), rect.top(), w, rect.height()), top_left);
    // These bands come last and so own the corners they share with the first two. QRect::bottom()
    // is the last row inside: with top 0 and height 20 it is 19, and the band covers rows 18 and
    // 19.
    painter.fillRect(QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w), bottom_right);
    painter.fillRect(QRect(rect.right() - w + 1, rect.top(), w, rect.height()), bottom_right);
}

}  // namespace zelta::ctl3d
