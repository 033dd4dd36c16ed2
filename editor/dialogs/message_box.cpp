#include "editor/dialogs/message_box.h"

#include <string>
#include <string_view>

#include "common/texts.h"
#include "platform/ui/dialog.h"
#include "platform/ui/push_button.h"
#include "platform/ui/window_ops.h"
#include "resources/templates.h"

namespace zelta {
namespace {

constexpr int kRowLeft = 6;
constexpr int kRowTop = 104;
constexpr int kRowWidth = 221;
constexpr int kButtonHeight = 21;
// Only ids below this are the box's buttons.
constexpr int kLastButtonIdLimit = 256;

std::string Cut(const char* text, int limit) {
    return std::string(std::string_view(text ? text : "").substr(0, limit));
}

class MessageBoxDialog : public ui::Dialog {
  public:
    MessageBoxDialog(QWidget* owner, const char* caption, const char* message, const char* buttons)
        : ui::Dialog(resources::Template(kMessageBoxTemplate), owner),
          caption_(Cut(caption, kMessageCaptionLimit)),
          message_(Cut(message, kMessageTextLimit)),
          buttons_(Cut(buttons, kButtonListLimit)) {}

  protected:
    void SetupWindow() override {
        SetCaption(caption_);
        SetItemText(kMessageTextId, message_);
        const int count = FieldCount(buttons_.c_str(), ',');
        const QFont font = ItemFont(kMessageTextId);
        char caption[kButtonListLimit + 1];
        for (int i = 1; i <= count; ++i) {
            GetField(caption, buttons_.c_str(), ',', static_cast<unsigned>(i));
            const QRect geometry(kRowLeft + ((i - 1) * kRowWidth) / count, kRowTop,
                                 kRowWidth / count, kButtonHeight);
            CreateButton(kFirstButtonId - 1 + i, caption, geometry)->setFont(font);
        }
    }

    void DefaultChildNotify(int id, int code) override {
        if (code == ui::kBnClicked && id < kLastButtonIdLimit) EndDialog(id - (kFirstButtonId - 1));
    }

    void Cancel() override { EndDialog(0); }

  private:
    std::string caption_;
    std::string message_;
    std::string buttons_;
};

// The main window, unless it is minimized or hidden: a window manager may keep
// the dialogs of such a window off the screen. The run blocks the input of
// every window either way.
QWidget* Owner() {
    QWidget* main_window = ui::MainWindow();
    if (main_window == nullptr || !main_window->isVisible() || main_window->isMinimized())
        return nullptr;
    return main_window;
}

}  // namespace

std::uint16_t ShowMessageBox(const char* caption, const char* message, const char* buttons) {
    MessageBoxDialog box(Owner(), caption, message, buttons);
    return static_cast<std::uint16_t>(box.Execute());
}

}  // namespace zelta
