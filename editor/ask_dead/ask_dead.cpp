#include "editor/ask_dead/ask_dead.h"

#include "hooklib/core/schema.h"
#include "platform/ui/edit.h"
#include "resources/ids/ask_dead_ids.h"
#include "resources/templates.h"

namespace zelta::app {

namespace {

namespace askdead_ids = resources::askdead_ids;

constexpr int kDefaultTextLength = config::kDeadDefaultTextLength;

}  // namespace

AskDead::AskDead(QWidget* owner, std::string name, std::string default_text)
    : ui::Dialog(resources::Template("ASKDEAD"), owner),
      name_(std::move(name)),
      default_text_(std::move(default_text)) {}

// The limits go first, so that a longer text handed in shows cut, exactly as
// OK would read it.
void AskDead::SetupWindow() {
    EditItem(askdead_ids::kMapName)->SetLimit(config::kMapNameLength);
    EditItem(askdead_ids::kDefaultText)->SetLimit(kDefaultTextLength);
    SetItemText(askdead_ids::kMapName, name_);
    SetItemText(askdead_ids::kDefaultText, default_text_);
    // Leaving in any other way than OK gives no name: the caller's cancel.
    name_.clear();
}

void AskDead::Ok() {
    char name[config::kMapNameLength + 1];
    char default_text[kDefaultTextLength + 1];
    GetItemText(askdead_ids::kMapName, name, sizeof name);
    GetItemText(askdead_ids::kDefaultText, default_text, sizeof default_text);
    name_ = name;
    default_text_ = default_text;
    EndDialog(ui::kIdOk);
}

}  // namespace zelta::app
