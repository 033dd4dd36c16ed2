/*
 * Runs each prompt as a modal dialog that lives for a single call: the free function builds it on
 * the stack, executes it and then reads its answer. SetupWindow fills the controls and Ok alone
 * stores an answer, so a prompt left in another way yields the empty text the member began with.
 * An empty name confirmed with OK therefore looks the same to the caller as a cancelled prompt.
 */
#include "editor/map_tool/name_prompts.h"

#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "resources/ids/map_tool_ids.h"
#include "resources/templates.h"

namespace zelta::app {

namespace {

namespace askname_ids = resources::askname_ids;
namespace asklist_ids = resources::asklist_ids;

class AskNameDialog : public ui::Dialog {
  public:
    AskNameDialog(QWidget* owner, const std::string& prompt)
        : ui::Dialog(resources::Template("ASKNAME"), owner), prompt_(prompt) {}

    const std::string& Answer() const { return answer_; }

  protected:
    void SetupWindow() override {
        SetItemText(askname_ids::kPrompt, prompt_);
        // The field refuses what is too long rather than cutting it on OK.
        EditItem(askname_ids::kName)->SetLimit(kTypedNameLength);
    }
    void Ok() override {
        answer_ = ItemText(askname_ids::kName);
        EndDialog(ui::kIdOk);
    }

  private:
    std::string prompt_;
    std::string answer_;
};

class AskListDialog : public ui::Dialog {
  public:
    AskListDialog(QWidget* owner, const std::string& prompt, const std::vector<std::string>& names)
        : ui::Dialog(resources::Template("ASKLIST"), owner), prompt_(prompt), names_(names) {}

    const std::string& Answer() const { return answer_; }

  protected:
    void SetupWindow() override {
        SetItemText(asklist_ids::kPrompt, prompt_);
        ui::ListBox* list = List(asklist_ids::kNames);
        for (const std::string& name : names_) list->Add(name);
        // The first name starts chosen: the list's focus frame on it looks
        // like a choice, and OK on an unchosen list would import nothing.
        if (list->Count() > 0) list->SetCurSel(0);
    }
    void Ok() override {
        ui::ListBox* list = List(asklist_ids::kNames);
        int selected = list->CurSel();
        // With nothing selected the answer stays empty, though the dialog still ends with OK. The
        // text comes from the list by its own index, not from names_, since the list's order need
        // not be the vector's.
        if (selected != ui::kLbErr) answer_ = list->Text(selected);
        EndDialog(ui::kIdOk);
    }

  private:
    std::string prompt_;
    // Not a copy: the caller's vector must stay alive and unchanged until Execute returns.
    const std::vector<std::string>& names_;
    std::string answer_;
};

}  // namespace

std::string AskNameWithPrompt(QWidget* owner, const std::string& prompt) {
    AskNameDialog dialog(owner, prompt);
    dialog.Execute();
    return dialog.Answer();
}

std::string AskFromListWithPrompt(QWidget* owner, const std::string& prompt,
                                  const std::vector<std::string>& names) {
    AskListDialog dialog(owner, prompt, names);
    dialog.Execute();
    return dialog.Answer();
}

}  // namespace zelta::app
