/*
 * Runs a modal list of font faces and hands back the chosen name and character set. ChooseFontFace
 * builds the dialog, whose SetupWindow fills the list and whose Ok writes the choice straight into
 * the caller's string. The character set goes through kept_charset instead, which outlives the
 * dialog, so a cancelled run still reports the one from the last OK.
 */
#include "editor/dialogs/font_chooser.h"

#include <string_view>

#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_ops.h"
#include "resources/templates.h"

namespace zelta {
namespace {

// Kept from one use of the chooser to the next.
int kept_charset = 0;

// Holds references to the caller's face and face list, so both must outlive the modal run.
class FontChooserDialog : public ui::Dialog {
  public:
    FontChooserDialog(QWidget* owner, const char* prompt, std::string& face, unsigned mask,
                      const std::vector<ui::FontFace>& faces)
        : ui::Dialog(resources::Template(kFontChooserTemplate), owner),
          prompt_(std::string_view(prompt ? prompt : "").substr(0, kFontPromptLimit)),
          face_(face),
          mask_(mask),
          faces_(faces) {}

  protected:
    void SetupWindow() override {
        SetCaption(prompt_);
        ui::ComboBox* list = Combo(kFaceListId);
        for (const ui::FontFace& font : faces_) {
            // A face is offered when its type shares at least one bit with the mask.
            if ((font.type & mask_) == 0 || font.name.empty()) continue;
            if (font.name.size() > kFaceNameLimit) continue;
            // A name that comes several times gets one entry, and the character set of its last
            // occurrence stays. The index is looked up anew after adding, because the list is
            // sorted and the entry may land anywhere.
            if (list->FindExact(-1, font.name) == ui::kCbErr) list->Add(font.name);
            const int index = list->FindExact(-1, font.name);
            if (index != ui::kCbErr)
                list->SetItemData(index, static_cast<std::uint32_t>(font.charset));
        }
        if (!face_.empty()) list->SelectPrefix(0, face_);
    }

    void Ok() override {
        ui::ComboBox* list = Combo(kFaceListId);
        const int selected = list->CurSel();
        if (selected == ui::kCbErr) {
            // Nothing to take: as if cancelled.
            EndDialog(0);
            return;
        }
        // Both results are written only here, so every other way out leaves them as they were.
        kept_charset = static_cast<int>(list->ItemData(selected));
        face_ = list->Text(selected).substr(0, kFaceNameLimit);
        EndDialog(1);
    }

    void Cancel() override { EndDialog(0); }

  private:
    std::string prompt_;
    std::string& face_;
    unsigned mask_;
    const std::vector<ui::FontFace>& faces_;
};

QWidget* Owner() {
    QWidget* main_window = ui::MainWindow();
    if (main_window == nullptr || !main_window->isVisible() || main_window->isMinimized())
        return nullptr;
    return main_window;
}

}  // namespace

std::uint16_t ChooseFontFace(const char* prompt, std::string& face, unsigned mask, int* charset,
                             const std::vector<ui::FontFace>& faces) {
    FontChooserDialog chooser(Owner(), prompt, face, mask, faces);
    // Any result but 1 counts as cancelled.
    const int result = chooser.Execute() == 1 ? 1 : 0;
    if (charset != nullptr) *charset = kept_charset;
    return static_cast<std::uint16_t>(result);
}

std::uint16_t ChooseFontFace(const char* prompt, std::string& face, unsigned mask, int* charset) {
    return ChooseFontFace(prompt, face, mask, charset, ui::EnumFontFaces());
}

}  // namespace zelta
