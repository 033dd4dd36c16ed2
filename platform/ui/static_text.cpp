/*
 * Shows a caption through QLabel while keeping the original bytes apart in text_, so the line
 * break conversion for display never reaches Text().
 */
#include "platform/ui/static_text.h"

#include "platform/ui/ansi_text.h"

namespace zelta::ui {

StaticText::StaticText(int id, StyleBits style, QWidget* parent) : QLabel(parent), Control(id) {
    Qt::Alignment alignment = Qt::AlignLeft;
    if (style & style::kCenter) alignment = Qt::AlignHCenter;
    // Tested last, so kRight wins if both bits are set.
    if (style & style::kRight) alignment = Qt::AlignRight;
    setAlignment(alignment | Qt::AlignTop);
    // Otherwise QLabel would guess, and a caption containing tags could be shown as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
}

void StaticText::SetText(std::string_view text) {
    text_ = text;
    QString shown = FromAnsi(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setText(shown);
    TextChanged();
}

}  // namespace zelta::ui
