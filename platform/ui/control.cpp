/*
 * Works out a control's accessible name and keeps it current. A change to its own caption, to the
 * label describing it or to the fallback name ends in UpdateAccessibleName, which takes the first
 * of these that is not empty, in that order.
 */
#include "platform/ui/control.h"

#include "platform/ui/ansi_text.h"

namespace zelta::ui {

QString NameFromCaption(const QString& caption) {
    QString name;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c == u'&' && i + 1 < caption.size()) {
            name += caption[++i];  // "&&" stands for one "&"
        } else if (c == u'\r' || c == u'\n') {
            // "\r\n" yields one blank, as the second character finds the first one's blank.
            if (!name.endsWith(u' ')) name += u' ';
        } else {
            name += c;
        }
    }
    // Trimming first exposes a colon that a line break followed: "S&ave as:\r\n" becomes "Save as:
    // ", then "Save as:", then "Save as".
    name = name.trimmed();
    if (name.endsWith(u':')) name.chop(1);
    return name.trimmed();
}

void Control::SetFallbackName(const QString& name) {
    fallback_name_ = name;
    UpdateAccessibleName();
}

void Control::Describe(Control* target) {
    described_ = target;
    if (target != nullptr) target->SetLabelText(NameFromCaption(FromAnsi(Text())));
}

void Control::TextChanged() {
    UpdateAccessibleName();
    if (described_ != nullptr) described_->SetLabelText(NameFromCaption(FromAnsi(Text())));
}

void Control::SetLabelText(const QString& text) {
    label_text_ = text;
    UpdateAccessibleName();
}

void Control::UpdateAccessibleName() {
    // With a caption of its own the widget's accessible name stays empty, so
    // that Qt reads the caption as it is now.
    const bool captioned = NamedByOwnText() && !NameFromCaption(FromAnsi(Text())).isEmpty();
    const QString name = captioned                ? QString()
                         : !label_text_.isEmpty() ? label_text_
                                                  : fallback_name_;
    if (Widget()->accessibleName() != name) Widget()->setAccessibleName(name);
}

}  // namespace zelta::ui
