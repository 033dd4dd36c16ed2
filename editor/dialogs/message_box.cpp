/*
 * Builds a message box from a template and makes its buttons at run time from a comma-separated
 * list. SetupWindow sets the texts first, lets FitToMessage enlarge a fitted box, and then lays
 * out the button row using the growth found. A button's id carries its place in the list, which
 * DefaultChildNotify turns back into the result that Execute returns.
 */
#include "editor/dialogs/message_box.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/texts.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_accessible.h"
#include "platform/ui/push_button.h"
#include "platform/ui/window_ops.h"
#include "resources/templates.h"

namespace zelta {
namespace {

// Place and size of the button row in pixels, before any growth by FitToMessage.
constexpr int kRowLeft = 6;
constexpr int kRowTop = 104;
constexpr int kRowWidth = 221;
constexpr int kButtonHeight = 21;
// Only ids below this are the box's buttons.
constexpr int kLastButtonIdLimit = 256;

// A null text counts as empty, and one shorter than the limit is kept whole.
std::string Cut(const char* text, int limit) {
    return std::string(std::string_view(text ? text : "").substr(0, limit));
}

class MessageBoxDialog : public ui::Dialog {
  public:
    MessageBoxDialog(QWidget* owner, const char* caption, const char* message, const char* buttons,
                     bool fitted = false)
        : ui::Dialog(resources::Template(kMessageBoxTemplate), owner),
          caption_(Cut(caption, kMessageCaptionLimit)),
          message_(Cut(message, fitted ? kFittedMessageLimit : kMessageTextLimit)),
          buttons_(Cut(buttons, kButtonListLimit)),
          fitted_(fitted) {}

  protected:
    void SetupWindow() override {
        SetCaption(caption_);
        SetItemText(kMessageTextId, message_);
        ui::MarkAsAlert(this, ItemWidget(kMessageTextId));
        // Must come before the buttons are made: it also sets widened_, which their widths depend
        // on.
        const int grown = fitted_ ? FitToMessage() : 0;
        const int count = FieldCount(buttons_.c_str(), ',');
        const QFont font = ItemFont(kMessageTextId);
        // Holds the whole cut list and its terminator, so any single field fits.
        char caption[kButtonListLimit + 1];
        for (int i = 1; i <= count; ++i) {
            GetField(caption, buttons_.c_str(), ',', static_cast<unsigned>(i));
            const int row_width = kRowWidth + widened_;
            // Multiplying before dividing keeps rounding from adding up along the row. Three
            // buttons in 221 pixels start at 6, 79 and 153, each 73 wide.
            const QRect geometry(kRowLeft + ((i - 1) * row_width) / count, kRowTop + grown,
                                 row_width / count, kButtonHeight);
            CreateButton(kFirstButtonId - 1 + i, caption, geometry)->setFont(font);
        }
    }

    void DefaultChildNotify(int id, int code) override {
        // Ids count from 201, so 203 gives 3; the result 0 stays free for Cancel.
        if (code == ui::kBnClicked && id < kLastButtonIdLimit) EndDialog(id - (kFirstButtonId - 1));
    }

    void Cancel() override { EndDialog(0); }

  private:
    // Grows the box until the message shows whole; returns how many pixels
    // lower everything below the message now stands.
    int FitToMessage() {
        QWidget* message = ItemWidget(kMessageTextId);
        const int width = message->width();
        int extra_width = 0;
        // Widens in steps of a quarter until the text fits the present height or the width has
        // doubled. A width of 202 tries 252, 302, 352 and 402, and the cap then makes it 404.
        while (message->heightForWidth(width + extra_width) > message->height() &&
               extra_width < width)
            extra_width = std::min(extra_width + width / 4, width);
        const int needed = message->heightForWidth(width + extra_width);
        // Height grows only by what the widening left over; max keeps a short message from
        // shrinking the box.
        const int extra_height = std::max(0, needed - message->height());
        // The message fits as it is, so nothing is resized and the box equals the unfitted one.
        if (extra_width == 0 && extra_height == 0) return 0;
        widened_ = extra_width;
        message->resize(width + extra_width, message->height() + extra_height);
        // The frames: around the message, and the buttons' area below it.
        const std::vector<ui::Control*>& controls = Controls();
        // The frames are found by their position among the controls, second and third, so a change
        // of that order would resize the wrong ones.
        QWidget* message_frame = controls.at(1)->Widget();
        QWidget* button_frame = controls.at(2)->Widget();
        message_frame->resize(message_frame->width() + extra_width,
                              message_frame->height() + extra_height);
        // The button frame moves down by the added height and widens at its right edge, but keeps
        // its own height.
        button_frame->setGeometry(
            button_frame->geometry().translated(0, extra_height).adjusted(0, 0, extra_width, 0));
        // The dialog grows by the same amounts, else the moved row would be cut off.
        setFixedSize(size() + QSize(extra_width, extra_height));
        return extra_height;
    }

    std::string caption_;
    std::string message_;
    std::string buttons_;
    bool fitted_;
    // Stays 0 unless FitToMessage widens the box, so an unfitted row keeps its plain width.
    int widened_ = 0;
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

std::uint16_t ShowFittedMessageBox(const char* caption, const char* message, const char* buttons) {
    MessageBoxDialog box(Owner(), caption, message, buttons, /*fitted=*/true);
    return static_cast<std::uint16_t>(box.Execute());
}

}  // namespace zelta
