#include "platform/ui/push_button.h"

#include "platform/ui/ansi_text.h"
#include "platform/ui/messages.h"

namespace zelta::ui {

PushButton::PushButton(int id, bool is_default, QWidget* parent)
    : QPushButton(parent), Control(id) {
    // Enter presses the focused button, as in every dialog of the system.
    setAutoDefault(true);
    setDefault(is_default);
    connect(this, &QAbstractButton::clicked, this, [this] { Notify(kBnClicked); });
}

void PushButton::SetText(std::string_view text) {
    setText(FromAnsi(text));
    TextChanged();
}

std::string PushButton::Text() const {
    return ToAnsi(text());
}

}  // namespace zelta::ui
