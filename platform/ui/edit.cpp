#include "platform/ui/edit.h"

#include <QValidator>

#include "platform/ui/ansi_text.h"
#include "platform/ui/messages.h"

namespace zelta::ui {
namespace {

// QLineEdit's own largest length.
constexpr int kLargestLimit = 32767;

// Refuses what the bytes behind the toolkit cannot hold: a typed or pasted
// character that Windows-1252 lacks would otherwise be kept as "?".
class AnsiValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*position*/) const override {
        return IsAnsi(input) ? Acceptable : Invalid;
    }
};

}  // namespace

Edit::Edit(int id, StyleBits style, QWidget* parent) : QLineEdit(parent), Control(id) {
    Qt::Alignment alignment = Qt::AlignLeft;
    if (style & style::kCenter) alignment = Qt::AlignHCenter;
    if (style & style::kRight) alignment = Qt::AlignRight;
    setAlignment(alignment | Qt::AlignVCenter);
    setFrame((style & style::kBorder) != 0);
    setMaxLength(kLargestLimit);
    setValidator(new AnsiValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] { Notify(kEnChange); });
}

void Edit::SetText(std::string_view text) {
    setText(FromAnsi(text));
}

std::string Edit::Text() const {
    return ToAnsi(text());
}

void Edit::SetLimit(std::size_t limit) {
    const bool largest = limit == 0 || limit > static_cast<std::size_t>(kLargestLimit);
    setMaxLength(largest ? kLargestLimit : static_cast<int>(limit));
}

void Edit::Select(int start, int end) {
    if (start < 0) {
        deselect();
        return;
    }
    const int length = static_cast<int>(text().size());
    if (end < 0 || end > length) end = length;
    start = std::min(start, length);
    if (end < start) std::swap(start, end);
    setSelection(start, end - start);
}

void Edit::ReplaceSelection(std::string_view text) {
    insert(FromAnsi(text));
}

void Edit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    Notify(kEnSetFocus);
}

void Edit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Notify(kEnKillFocus);
}

}  // namespace zelta::ui
