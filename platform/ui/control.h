// What every control of a dialog has: its id, a text in Windows-1252 bytes,
// and a way to report notifications to its dialog.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

namespace zelta::ui {

class Control {
  public:
    // Receives the control's notifications (kBnClicked, kLbnSelChange, ...),
    // on the GUI thread, while the control's state already shows the change.
    using Notifier = std::function<void(int id, int code)>;

    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    int Id() const { return id_; }
    virtual QWidget* Widget() = 0;
    const QWidget* Widget() const { return const_cast<Control*>(this)->Widget(); }

    // WM_SETTEXT and WM_GETTEXT: the caption, the edit's contents, the
    // selected entry of a combo box. A list box keeps the text but shows none.
    virtual void SetText(std::string_view text) = 0;
    virtual std::string Text() const = 0;

    void SetNotifier(Notifier notifier) { notifier_ = std::move(notifier); }

  protected:
    explicit Control(int id) : id_(id) {}
    void Notify(int code) const {
        if (notifier_) notifier_(id_, code);
    }

  private:
    int id_;
    Notifier notifier_;
};

}  // namespace zelta::ui
