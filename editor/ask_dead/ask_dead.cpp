#include "editor/ask_dead/ask_dead.h"

#include "hooklib/core/schema.h"
#include "platform/ui/ansi_text.h"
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

// The fields' limits count characters, which in UTF-8 take more bytes.
void AskDead::Ok() {
    name_ = ui::FirstCharacters(ItemText(askdead_ids::kMapName), config::kMapNameLength);
    default_text_ = ui::FirstCharacters(ItemText(askdead_ids::kDefaultText), kDefaultTextLength);
    EndDialog(ui::kIdOk);
}

}  // namespace zelta::app
