/*
 * Turns Qt's font database into a list of faces with ANSI names, font types and character set
 * numbers. EnumFontFaces filters the families by name first and asks for type and writing systems
 * only for those that remain. These queries need the full family name, foundry included, while the
 * filters by spelling and duplicate use the shortened one.
 */
#include "platform/ui/font_faces.h"

#include <QSet>
#include <QStringList>
#include <utility>

#include "platform/ui/ansi_text.h"

namespace zelta::ui {
namespace {

// Looked for in this order once a face is neither symbol nor Latin.
constexpr std::pair<QFontDatabase::WritingSystem, int> kScriptCharsets[] = {
    {QFontDatabase::Cyrillic, kRussianCharset},
    {QFontDatabase::Greek, kGreekCharset},
    {QFontDatabase::Hebrew, kHebrewCharset},
    {QFontDatabase::Arabic, kArabicCharset},
    {QFontDatabase::Thai, kThaiCharset},
    {QFontDatabase::Vietnamese, kVietnameseCharset},
    {QFontDatabase::Japanese, kShiftJisCharset},
    {QFontDatabase::Korean, kHangulCharset},
    {QFontDatabase::SimplifiedChinese, kGb2312Charset},
    {QFontDatabase::TraditionalChinese, kChineseBig5Charset},
};

// Qt names a family that several foundries make "Family [Foundry]".
QString WithoutFoundry(const QString& family) {
    // The blank is part of the match, so "Fixed [Misc]" becomes "Fixed" with nothing trailing.
    const qsizetype bracket = family.indexOf(QLatin1String(" ["));
    return bracket < 0 ? family : family.left(bracket);
}

// A name passes when the trip to ANSI bytes and back returns it unchanged, so no stored name
// stands for a different spelling.
bool SpelledInAnsi(const QString& name) {
    return FromAnsi(ToAnsi(name)) == name;
}

bool IsGenericFamily(const QString& family) {
    static const QStringList generic = {QStringLiteral("Serif"), QStringLiteral("Sans Serif"),
                                        QStringLiteral("Monospace")};
    return generic.contains(family);
}

}  // namespace

int CharsetOf(const QList<QFontDatabase::WritingSystem>& systems) {
    if (systems.contains(QFontDatabase::Symbol)) return kSymbolCharset;
    if (systems.contains(QFontDatabase::Latin)) return kAnsiCharset;
    // Table order decides, not the order of systems: Greek with Cyrillic gives 204, since Cyrillic
    // is listed first.
    for (const auto& [system, charset] : kScriptCharsets) {
        if (systems.contains(system)) return charset;
    }
    return kDefaultCharset;
}

std::vector<FontFace> EnumFontFaces() {
    std::vector<FontFace> faces;
    QSet<QString> seen;
    for (const QString& family : QFontDatabase::families()) {
        const QString name = WithoutFoundry(family);
        if (IsGenericFamily(name) || QFontDatabase::isPrivateFamily(family)) continue;
        // Names differing only in letter case count as one; the first family met supplies the type
        // and character set.
        if (!SpelledInAnsi(name) || seen.contains(name.toCaseFolded())) continue;
        seen.insert(name.toCaseFolded());
        FontFace face;
        face.name = ToAnsi(name);
        face.type = QFontDatabase::isSmoothlyScalable(family) ? kTrueTypeFontType : kRasterFontType;
        face.charset = CharsetOf(QFontDatabase::writingSystems(family));
        faces.push_back(std::move(face));
    }
    return faces;
}

}  // namespace zelta::ui
