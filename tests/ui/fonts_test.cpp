/*
 * Checks how CreateFont, DialogFont and SystemFont turn Windows face names and signed heights into
 * Qt fonts.
 */
#include "platform/ui/fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

namespace zelta::ui {
namespace {

TEST(Fonts, TheSystemsFacesResolveToTheirMetricCompatibleFaces) {
    struct Case {
        const char* face;
        const char* resolved;
    };
    const Case cases[] = {
        {"MS Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"System", "Liberation Sans"},
    };
    for (const Case& c : cases) {
        // QFontInfo tells which face was really matched; the font itself would just repeat the
        // requested name.
        EXPECT_EQ(QFontInfo(CreateFont(c.face, -14)).family().toStdString(), c.resolved) << c.face;
    }
}

TEST(Fonts, NegativeHeightIsTheCharacterHeight) {
    for (int height : {14, 18}) {
        const QFont font = CreateFont("Times New Roman", -height);
        EXPECT_EQ(font.pixelSize(), height);
    }
}

TEST(Fonts, PositiveHeightIsTheCellHeight) {
    for (int height : {14, 16, 20, 28}) {
        const QFontMetrics metrics(CreateFont("Arial", height));
        // Ascent plus descent make up the cell. One pixel of slack is allowed, since pixel sizes
        // are whole numbers and may not hit the height exactly.
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), height, 1) << height;
    }
}

TEST(Fonts, SystemFontIsBold) {
    EXPECT_TRUE(SystemFont().bold());
    EXPECT_GT(SystemFont().pixelSize(), DialogFont("Arial", 8).pixelSize());
}

}  // namespace
}  // namespace zelta::ui
