#include "editor/dialogs/info_box.h"

#include <QPointer>
#include <string>
#include <string_view>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_accessible.h"
#include "platform/ui/window_ops.h"
#include "resources/templates.h"

namespace zelta {
namespace {

class InfoBoxDialog : public ui::Dialog {
  public:
    // No parent window: a window manager may keep the dialogs of a minimized
    // or hidden window off the screen, and the box must show then too. Its
    // run blocks the owner's input all the same.
    InfoBoxDialog(const char* text, std::uint16_t milliseconds)
        : ui::Dialog(resources::Template(kInfoBoxTemplate), nullptr),
          text_(std::string_view(text ? text : "").substr(0, kInfoTextLimit)),
          milliseconds_(milliseconds) {}

  protected:
    void SetupWindow() override {
        SetItemText(kInfoTextId, text_);
        // The box never takes the keyboard: screen readers hear it as an
        // alert when it shows.
        ui::MarkAsAlert(this, ItemWidget(kInfoTextId));
        // Without its timer the box stays until the user closes it.
        SetTimer(kInfoTimerId, milliseconds_);
        setAttribute(Qt::WA_ShowWithoutActivating);
        SetTopmost(true);
    }

    void Timer(int timer_id) override {
        if (timer_id != kInfoTimerId) return;
        KillTimer(kInfoTimerId);
        EndDialog(0);
    }

  private:
    std::string text_;
    std::uint16_t milliseconds_;
};

}  // namespace

std::uint16_t ShowInfoBox(const char* text, std::uint16_t milliseconds) {
    if (milliseconds == 0) return 0;
    const QPointer<QWidget> previous = ui::ActiveWindow();
    InfoBoxDialog box(text, milliseconds);
    const int result = box.Execute();
    ui::SetActiveWindow(previous.data());
    return static_cast<std::uint16_t>(result);
}

}  // namespace zelta
