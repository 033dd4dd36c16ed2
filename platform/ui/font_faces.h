// The installed font faces, as the font chooser lists them (EnumFonts with
// one call per face).
#pragma once

#include <QFontDatabase>
#include <QList>
#include <string>
#include <vector>

namespace zelta::ui {

// Font types, as masks and as the type of a face.
inline constexpr unsigned kRasterFontType = 1;    // bitmaps of fixed sizes
inline constexpr unsigned kDeviceFontType = 2;    // a printer's own; never on a screen
inline constexpr unsigned kTrueTypeFontType = 4;  // outlines (TrueType, OpenType, Type 1)

// Character set numbers that faces are given.
inline constexpr int kAnsiCharset = 0;
inline constexpr int kDefaultCharset = 1;  // none of the others
inline constexpr int kSymbolCharset = 2;
inline constexpr int kShiftJisCharset = 128;
inline constexpr int kHangulCharset = 129;
inline constexpr int kGb2312Charset = 134;
inline constexpr int kChineseBig5Charset = 136;
inline constexpr int kGreekCharset = 161;
inline constexpr int kVietnameseCharset = 163;
inline constexpr int kHebrewCharset = 177;
inline constexpr int kArabicCharset = 178;
inline constexpr int kRussianCharset = 204;
inline constexpr int kThaiCharset = 222;

struct FontFace {
    std::string name;  // Windows-1252
    unsigned type = 0;
    int charset = kAnsiCharset;
};

// The character set that stands for a face with these writing systems: a
// symbol face is SYMBOL (symbol faces also claim Latin), a Latin face ANSI,
// else the first of Cyrillic, Greek, Hebrew, Arabic, Thai, Vietnamese,
// Japanese, Korean, Simplified and Traditional Chinese that it has, else
// DEFAULT.
int CharsetOf(const QList<QFontDatabase::WritingSystem>& systems);

// The faces that fontconfig knows, once each (a family that several foundries
// make is one face), in no particular order. Qt's generic families ("Serif",
// "Sans Serif", "Monospace") are not faces and are left out, as are faces
// whose names Windows-1252 cannot spell.
std::vector<FontFace> EnumFontFaces();

}  // namespace zelta::ui
