// Fonts by face name, height and character set, and the faces that stand in
// for those the editor's templates and settings name.
#pragma once

#include <QFont>
#include <string_view>

namespace zelta::ui {

// Makes "MS Sans Serif", "Arial" and "System" resolve to Liberation Sans and
// "Times New Roman" to Liberation Serif, the metric-compatible faces.
// Application runs it; call it yourself only without an Application.
void InstallFontSubstitutions();

// CreateFont: height < 0 asks for a character height (without internal
// leading) of -height pixels, height > 0 for a cell height of height pixels,
// 0 for the default size. Qt's fonts cover all of Unicode and the texts
// reach them as Unicode, so the character set chooses no glyphs and is not
// kept; callers that care (the font chooser) keep it beside the font.
QFont CreateFont(std::string_view face, int height, int charset = 0);

// The font of a dialog template. Points convert to pixels at 108 dots per
// inch, which gives an 8-point dialog font the 7 x 14 pixel character cell
// that pixel geometry given in code (the message box's buttons) assumes.
QFont DialogFont(std::string_view face, int points);

// The font a control has before it is given one, and the one "no font"
// (a null font handle) stands for: a bold sans serif with a 16-pixel cell.
QFont SystemFont();

}  // namespace zelta::ui
