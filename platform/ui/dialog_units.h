// Dialog units: positions and sizes in templates are counted in quarters of
// the dialog font's average character width and eighths of its character
// height, so that a layout keeps its proportions with the font.
#pragma once

#include <QFont>
#include <QRect>

namespace zelta::ui {

struct BaseUnits {
    int x;  // average character width in pixels
    int y;  // character height in pixels
};

// The average width is that of "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
// divided by 52 and rounded; the height is ascent plus descent.
BaseUnits MeasureBaseUnits(const QFont& font);

// Horizontal and vertical dialog units to pixels, rounded to the nearest.
int UnitsToPixelsX(const BaseUnits& units, int dialog_units);
int UnitsToPixelsY(const BaseUnits& units, int dialog_units);
QRect UnitsToPixels(const BaseUnits& units, const QRect& dialog_units);

}  // namespace zelta::ui
