/*
 * Puts a Qt check box behind the Control interface; Qt toggles the state before emitting clicked,
 * so a notified handler reads the new value, while setChecked emits no clicked and SetCheck stays
 * silent.
 */
#include "platform/ui/check_box.h"

#include "platform/ui/ansi_text.h"
#include "platform/ui/messages.h"

namespace zelta::ui {

CheckBox::CheckBox(int id, QWidget* parent) : QCheckBox(parent), Control(id) {
    connect(this, &QAbstractButton::clicked, this, [this] { Notify(kBnClicked); });
}

void CheckBox::SetText(std::string_view text) {
    setText(FromAnsi(text));
    TextChanged();
}

std::string CheckBox::Text() const {
    return ToAnsi(text());
}

void CheckBox::SetCheck(int state) {
    setChecked(state != kUnchecked);
}

int CheckBox::GetCheck() const {
    return isChecked() ? kChecked : kUnchecked;
}

}  // namespace zelta::ui
