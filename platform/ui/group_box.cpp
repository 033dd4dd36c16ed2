#include "platform/ui/group_box.h"

#include "platform/ui/ansi_text.h"

namespace zelta::ui {

GroupBox::GroupBox(int id, QWidget* parent) : QGroupBox(parent), Control(id) {
    // The controls it frames are its siblings; clicks must reach them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void GroupBox::SetText(std::string_view text) {
    setTitle(FromAnsi(text));
    TextChanged();
}

std::string GroupBox::Text() const {
    return ToAnsi(title());
}

}  // namespace zelta::ui
