#include "platform/ui/edit.h"

#include <QPointer>
#include <QTimer>
#include <QValidator>
#include <algorithm>

#include "platform/ui/ansi_text.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_ops.h"

namespace zelta::ui {
namespace {

// QLineEdit's own largest length.
constexpr int kLargestLimit = 32767;

Edit::EncodingOffer g_offer;
// An offer is being asked or waits to be: later refusals ask nothing.
bool g_offering = false;

// The length (in QChars) of the first count characters of text.
qsizetype LengthOfCharacters(QStringView text, std::size_t count) {
    qsizetype end = 0;
    for (std::size_t taken = 0; end < text.size() && taken < count; ++taken) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return end;
}

}  // namespace

// Takes only what the encoding holds, and at most limit characters: what a
// change inserted is cut to what fits, as QLineEdit's own length does for
// QChars, but counting a character beyond the basic plane once.
class Edit::TextValidator : public QValidator {
  public:
    explicit TextValidator(Edit& edit) : QValidator(&edit), edit_(edit) {}

    std::size_t limit = kLargestLimit;

    State validate(QString& input, int& position) const override {
        if (!IsAnsi(input)) {
            edit_.OfferEncoding(input, position);
            return Invalid;
        }
        if (!FitLimit(input, position)) return Invalid;
        accepted_ = input;
        return Acceptable;
    }

  private:
    bool FitLimit(QString& input, int& position) const {
        const std::size_t count = CountCharacters(input);
        if (count <= limit || count <= CountCharacters(accepted_)) return true;
        // What the change kept of the text's start and end, whole characters.
        const qsizetype common = std::min(input.size(), accepted_.size());
        qsizetype prefix = 0;
        while (prefix < common && input[prefix] == accepted_[prefix]) ++prefix;
        if (prefix > 0 && input[prefix - 1].isHighSurrogate()) --prefix;
        qsizetype suffix = 0;
        while (suffix < common - prefix &&
               input[input.size() - 1 - suffix] == accepted_[accepted_.size() - 1 - suffix]) {
            ++suffix;
        }
        if (suffix > 0 && input[input.size() - suffix].isLowSurrogate()) --suffix;
        const QStringView before(accepted_);
        const std::size_t kept =
            CountCharacters(before.left(prefix)) + CountCharacters(before.right(suffix));
        if (kept >= limit) return false;
        const QStringView inserted = QStringView(input).mid(prefix, input.size() - prefix - suffix);
        const qsizetype fits = LengthOfCharacters(inserted, limit - kept);
        input = input.left(prefix) + inserted.left(fits).toString() + input.right(suffix);
        position = static_cast<int>(prefix + fits);
        return true;
    }

    Edit& edit_;
    mutable QString accepted_;
};

Edit::Edit(int id, StyleBits style, QWidget* parent)
    : QLineEdit(parent), Control(id), validator_(new TextValidator(*this)) {
    Qt::Alignment alignment = Qt::AlignLeft;
    if (style & style::kCenter) alignment = Qt::AlignHCenter;
    if (style & style::kRight) alignment = Qt::AlignRight;
    setAlignment(alignment | Qt::AlignVCenter);
    setFrame((style & style::kBorder) != 0);
    setMaxLength(kLargestLimit);
    setValidator(validator_);
    connect(this, &QLineEdit::textChanged, this, [this] { Notify(kEnChange); });
}

void Edit::SetText(std::string_view text) {
    const QString shown = FromAnsi(text);
    setText(shown.left(LengthOfCharacters(shown, validator_->limit)));
}

std::string Edit::Text() const {
    return ToAnsi(text());
}

void Edit::SetLimit(std::size_t limit) {
    const bool largest = limit == 0 || limit > static_cast<std::size_t>(kLargestLimit);
    validator_->limit = largest ? kLargestLimit : limit;
    const QString shown = text();
    const qsizetype fits = LengthOfCharacters(shown, validator_->limit);
    if (fits < shown.size()) setText(shown.left(fits));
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

void Edit::SetEncodingOffer(EncodingOffer offer) {
    g_offer = std::move(offer);
}

// Asked later, from the event loop: the refusal must be over before a
// dialog runs, and the attempt is then made anew as the user made it.
void Edit::OfferEncoding(const QString& refused, int position) {
    if (!g_offer || g_offering) return;
    g_offering = true;
    QTimer::singleShot(0, [edit = QPointer<Edit>(this), refused, position] {
        const bool changed = edit && g_offer && g_offer();
        g_offering = false;
        if (!edit) return;
        // Without a window manager nobody hands the keyboard back after a
        // dialog; the user goes on typing where the attempt was made.
        if (edit->isVisible() && !edit->window()->isActiveWindow()) {
            SetActiveWindow(edit->window());
        }
        edit->setFocus(Qt::OtherFocusReason);
        if (!changed || !IsAnsi(refused)) return;
        edit->setText(refused);
        edit->setCursorPosition(position);
    });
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
