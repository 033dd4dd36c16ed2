/*
 * Builds fonts with pixel sizes from face names, either fitted to a cell height or converted from
 * points.
 */
#include "platform/ui/fonts.h"

#include <QFontMetrics>
#include <algorithm>

#include "platform/ui/ansi_text.h"

namespace zelta::ui {
namespace {

constexpr int kDialogDpi = 108;
constexpr int kDefaultCellHeight = 16;

}  // namespace

void InstallFontSubstitutions() {
    const QString sans = QStringLiteral("Liberation Sans");
    const QString serif = QStringLiteral("Liberation Serif");
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), sans);
    QFont::insertSubstitution(QStringLiteral("Arial"), sans);
    QFont::insertSubstitution(QStringLiteral("System"), sans);
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), serif);
}

QFont CreateFont(std::string_view face, int height, int /*charset*/) {
    QFont font(FromAnsi(face));
    font.setStyleStrategy(QFont::PreferOutline);
    // A character height is the em size itself, so nothing has to be measured.
    if (height < 0) {
        font.setPixelSize(-height);
        return font;
    }
    // A cell height: scale an em of that size by how much taller its cell
    // came out.
    const int cell = height > 0 ? height : kDefaultCellHeight;
    font.setPixelSize(cell);
    const QFontMetrics metrics(font);
    const int measured = metrics.ascent() + metrics.descent();
    // Adding half the divisor rounds to nearest: a cell of 16 measured as 18 gives (256 + 9) / 18
    // = 14. The size stays at least 1, as Qt rejects zero.
    if (measured > 0) font.setPixelSize(std::max(1, (cell * cell + measured / 2) / measured));
    return font;
}

QFont DialogFont(std::string_view face, int points) {
    QFont font(FromAnsi(face));
    font.setStyleStrategy(QFont::PreferOutline);
    // Rounds to nearest: 8 points give 12 pixels, 9 points give 13.5 and so 14.
    font.setPixelSize(std::max(1, (points * kDialogDpi + 36) / 72));
    return font;
}

QFont SystemFont() {
    QFont font = CreateFont("System", kDefaultCellHeight);
    // Bold comes after the fitting, so the cell was measured in the regular weight.
    font.setBold(true);
    return font;
}

}  // namespace zelta::ui
