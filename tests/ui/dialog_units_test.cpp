/*
 * Checks the arithmetic that turns dialog units into pixels: first the base units measured from a
 * font, then the conversion that applies them. A horizontal unit is a quarter of the base width
 * and a vertical one an eighth of the base height.
 */
#include "platform/ui/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "platform/ui/fonts.h"

namespace zelta::ui {
namespace {

TEST(DialogUnits, BaseUnitsAreTheAverageLetterWidthAndTheCharacterHeight) {
    for (int pixels : {10, 11, 12, 13, 17}) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        const BaseUnits units = MeasureBaseUnits(font);
        // Adding 26, half of the 52 letters, before dividing rounds the average to the nearest
        // pixel.
        EXPECT_EQ(units.x, (width + 26) / 52) << pixels;
        EXPECT_EQ(units.y, metrics.ascent() + metrics.descent()) << pixels;
    }
}

TEST(DialogUnits, EightPointDialogFontHasASevenByFourteenCell) {
    // The message box's pixel geometry is laid out for this cell.
    for (const char* face : {"MS Sans Serif", "Arial"}) {
        const BaseUnits units = MeasureBaseUnits(DialogFont(face, 8));
        EXPECT_EQ(units.x, 7) << face;
        EXPECT_EQ(units.y, 14) << face;
    }
}

TEST(DialogUnits, ConversionRoundsToTheNearestPixel) {
    struct Case {
        BaseUnits units;
        int dialog_units;
        int x;
        int y;
    };
    const Case cases[] = {
        {{7, 14}, 4, 7, 7},   {{7, 14}, 1, 2, 2},  // 1.75 rounds up
        {{7, 14}, 2, 4, 4},   {{7, 14}, 257, 450, 450}, {{6, 13}, 2, 3, 3},
        {{6, 13}, 3, 5, 5},  // 4.5 and 4.875 round up
        {{6, 13}, 8, 12, 13}, {{7, 14}, 0, 0, 0},       {{7, 14}, -4, -7, -7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnitsToPixelsX(c.units, c.dialog_units), c.x) << c.dialog_units;
        EXPECT_EQ(UnitsToPixelsY(c.units, c.dialog_units), c.y) << c.dialog_units;
    }
    // Width and height are converted by themselves: 127 * 7 / 4 is 222.25, so 222. Converting the
    // right edge instead, 130 to 228, and subtracting 5 would give 223.
    EXPECT_EQ(UnitsToPixels({7, 14}, QRect(3, 59, 127, 13)), QRect(5, 103, 222, 23));
}

}  // namespace
}  // namespace zelta::ui
