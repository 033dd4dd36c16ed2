/*
 * Measures a font's base units and scales template coordinates by them. Both axes go through one
 * rounding helper, with divisor 4 across and 8 down.
 */
#include "platform/ui/dialog_units.h"

#include <QFontMetrics>

namespace zelta::ui {
namespace {

// MulDiv: value * numerator / denominator, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    // Half the divisor is added away from zero before the truncating division: 7 units at base 6
    // give (42 + 2) / 4 = 11, and -7 give -11.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

BaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26, half of 52, rounds to nearest: a width of 337 gives 6, 338 gives 7.
    return BaseUnits{(width + 26) / 52, metrics.ascent() + metrics.descent()};
}

int UnitsToPixelsX(const BaseUnits& units, int dialog_units) {
    return MulDiv(dialog_units, units.x, 4);
}

int UnitsToPixelsY(const BaseUnits& units, int dialog_units) {
    return MulDiv(dialog_units, units.y, 8);
}

QRect UnitsToPixels(const BaseUnits& units, const QRect& dialog_units) {
    return QRect(UnitsToPixelsX(units, dialog_units.x()), UnitsToPixelsY(units, dialog_units.y()),
                 UnitsToPixelsX(units, dialog_units.width()),
                 UnitsToPixelsY(units, dialog_units.height()));
}

}  // namespace zelta::ui
