/*
 * Draws a list row in two passes: the style paints everything but the text, then the text is laid
 * out on top with the delegate's own tab stops. Row height and stops are read at each call, so
 * views need a repaint or new layout after a change.
 */
#include "platform/ui/tab_stop_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextOption>

namespace zelta::ui {

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QString text = background.text;
    // With its text emptied, the style still draws background, selection and focus, and the text
    // does not appear twice.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QTextOption layout;
    layout.setWrapMode(QTextOption::NoWrap);
    layout.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QList<qreal> stops;
    for (int stop : tab_stops_) stops.append(stop);
    layout.setTabArray(stops);
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect area = option.rect.adjusted(kTextMargin, 0, 0, 0);
    // Clips to the whole row, so long unwrapped text cannot run into its neighbors; restore()
    // lifts the clip.
    painter->setClipRect(option.rect);
    painter->drawText(QRectF(area), text, layout);
    painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A height of 0, the initial value, leaves the style's own height.
    if (row_height_ > 0) size.setHeight(row_height_);
    return size;
}

}  // namespace zelta::ui
