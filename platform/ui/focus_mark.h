// The focus mark the toolkit draws where a style draws none: on an empty list
// and on a dialog's default button, whose own look a style may reuse for the
// focus. A dotted rectangle in the text colour, as the system's dialogs
// always showed it.
#pragma once

#include <QRect>

class QPainter;
class QWidget;

namespace zelta::ui {

void DrawFocusMark(QPainter& painter, const QWidget& widget, const QRect& area);

}  // namespace zelta::ui
