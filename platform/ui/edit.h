// One-line edit control.
//
// Notifications: kEnSetFocus and kEnKillFocus when it gains and loses the
// keyboard focus, kEnChange after its text changed (also by SetText).
//
// It takes only what the toolkit's encoding holds (ansi_text.h): a typed or
// pasted character that the encoding lacks would otherwise reach the file as
// "?". Such an attempt is refused; the program may be offered to change the
// encoding (SetEncodingOffer), and the attempt is then made anew.
#pragma once

#include <QLineEdit>
#include <QString>
#include <cstddef>
#include <functional>

#include "platform/ui/control.h"
#include "platform/ui/dialog_template.h"

namespace zelta::ui {

class Edit : public QLineEdit, public Control {
    Q_OBJECT
  public:
    // style: kCenter, kRight, kBorder.
    Edit(int id, StyleBits style, QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetText(std::string_view text) override;
    std::string Text() const override;

    // EM_LIMITTEXT: at most limit characters (code points; in Windows-1252
    // bytes) can be typed; 0 means the largest. A longer text already there,
    // or handed to SetText, is cut; a paste that does not fit whole goes in
    // cut to what fits.
    void SetLimit(std::size_t limit);
    // EM_SETSEL: selects from start to end (character positions as Qt counts
    // them; end -1 runs to the end of the text).
    void Select(int start, int end);
    // EM_REPLACESEL: text replaces the selection, or goes in at the caret.
    void ReplaceSelection(std::string_view text);

    // Asked on the GUI thread, after an attempt to type or paste a character
    // that the toolkit's encoding lacks was refused, once per attempt and
    // never while it is still being asked; it may run a modal dialog. It
    // returns true when it set an encoding that holds the character: the
    // edit then takes the text it refused. Empty (the default): refused.
    using EncodingOffer = std::function<bool()>;
    static void SetEncodingOffer(EncodingOffer offer);

    // What the validator calls for an attempt it refused for its encoding.
    void OfferEncoding(const QString& refused, int position);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    class TextValidator;
    TextValidator* validator_;
};

}  // namespace zelta::ui
