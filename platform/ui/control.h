// What every control of a dialog has: its id, a text in Windows-1252 bytes,
// an accessible name, and a way to report notifications to its dialog.
#pragma once

#include <QString>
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

    // The accessible name, what screen readers and automation address the
    // control by: its own text when it shows one (NamedByOwnText), else the
    // text of the label that describes it, else the name given here.
    void SetFallbackName(const QString& name);
    // This control's text names target (a label-for link), also when the
    // text changes later. REQUIRES: target outlives this control.
    void Describe(Control* target);

  protected:
    explicit Control(int id) : id_(id) {}
    void Notify(int code) const {
        if (notifier_) notifier_(id_, code);
    }
    // Kinds whose text is a caption (static, button, check box, group box)
    // are named by it; fields and lists hold content, not a name.
    virtual bool NamedByOwnText() const { return false; }
    // Subclasses call it after their text changed.
    void TextChanged();

  private:
    void SetLabelText(const QString& text);
    void UpdateAccessibleName();

    int id_;
    Notifier notifier_;
    QString fallback_name_;
    QString label_text_;
    Control* described_ = nullptr;
};

// A caption as a name: "&" marks and a trailing colon dropped, line breaks
// as blanks.
QString NameFromCaption(const QString& caption);

}  // namespace zelta::ui
