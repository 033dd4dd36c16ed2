// Dialog objects: a window and its controls built from a template, a set-up
// step, dispatch of notifications, commands and window messages to virtual
// handlers, and a modal or modeless run.
//
// Life of a dialog: construct it with its template and owner; Execute() runs
// it modally (Create, show, wait for EndDialog) and returns the end code;
// a modeless dialog calls Create() and then ShowWindow(). Create() builds
// the controls in template order, gives them the template's font, and then
// runs SetupWindow() once, before the window is first shown.
//
// Dispatch, as the window system did it:
//  - a control's notification (kBnClicked, kLbnSelChange, kEnSetFocus, ...)
//    goes to the handler given to Route() for that id; without one, ids
//    kIdOk and kIdCancel go to Ok() and Cancel(), others to
//    DefaultChildNotify();
//  - a command without a control (a posted WM_COMMAND whose parameter names
//    no control, Enter, Escape) goes to Command(): kIdOk to Ok(), kIdCancel to
//    Cancel(), others to the handler given to RouteCommand() or ignored;
//  - Enter presses the default button (or the focused button), else sends
//    command kIdOk; Escape sends command kIdCancel; closing the window from
//    its title bar runs Close(), which sends command kIdCancel;
//  - WM_TIMER runs Timer(), WM_SIZE Size(), WM_ACTIVATE Activate().
// Ok() ends the dialog with 1 and Cancel() with 2 unless overridden. A
// modeless dialog that must survive Enter and Escape overrides them.
//
// Thread safety: everything runs on the GUI thread, except PostMessage(),
// which any thread may call.
#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QEventLoop>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/messages.h"

namespace zelta::ui {

class CheckBox;
class ComboBox;
class Control;
class Edit;
class ListBox;
class PushButton;
class StaticText;

// A dialog's handle for messages posted from other threads; 0 is none.
using WindowId = std::uint32_t;

// PostMessage: queues the message for the dialog's GUI thread, which hands
// it to SendMessage. Returns false, dropping the message, when no dialog has
// that id (any more). Thread-safe; never blocks on the GUI thread.
bool PostMessage(WindowId window, std::uint32_t message, std::uint32_t wparam,
                 std::uint32_t lparam);

class Dialog : public QDialog {
    Q_OBJECT
  public:
    // REQUIRES: the template outlives the dialog. owner: the window the
    // dialog belongs to (it is placed relative to the owner's client area,
    // and a modal run blocks it), or nullptr.
    Dialog(const DialogTemplate& dialog_template, QWidget* owner = nullptr);
    ~Dialog() override;

    const DialogTemplate& Template() const { return template_; }
    WindowId Id() const { return id_; }

    // Builds the window's controls and runs SetupWindow(); only the first
    // call does anything.
    void Create();
    bool Created() const { return created_; }
    // Modal run: Create(), show, run a nested message loop until EndDialog;
    // returns the end code. EndDialog in SetupWindow() ends it before the
    // window is shown. While it runs, the program's other windows take no
    // input. A dialog that sets Qt::WA_ShowWithoutActivating in SetupWindow
    // is shown without taking the keyboard from the active window, which
    // keeps it.
    int Execute();
    // Ends a modal run with code; hides a modeless dialog and emits Ended.
    void EndDialog(int code);
    // The code of the last EndDialog, 0 before.
    int EndCode() const { return end_code_; }
    // Whether Execute is running the dialog now.
    bool RunningModally() const { return running_; }
    // Whether EndDialog has ended the run that Execute runs now, which has
    // yet to return.
    bool RunEnding() const { return running_ && ended_; }
    // Ends the run as Escape does (the Cancel command); a dialog that stays
    // open after it ends with 0, no answer. REQUIRES: RunningModally().
    void CancelRun();
    // The dialog whose Execute runs innermost now, or nullptr.
    static Dialog* InnermostRun();

    // Synchronous dispatch of the messages of messages.h: kWmCommand (wparam
    // the id, lparam's high word the code, its low word 0 for a command and
    // any other value for a notification of control wparam), kWmTimer (wparam
    // the timer id), kWmSize (wparam the size type), kWmActivate (wparam's low
    // word the state, its high word non-zero when minimized), kWmClose; any
    // other message goes to WindowMessage().
    void SendMessage(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
    // A control's notification, as if control id had sent it.
    void Notify(int id, int code);

    // --- Controls ---
    // GetDlgItem: the control with that id (the first one for kNoId), or
    // nullptr. The typed forms give nullptr for a control of another kind.
    Control* Item(int id) const;
    QWidget* ItemWidget(int id) const;
    ListBox* List(int id) const;
    ComboBox* Combo(int id) const;
    Edit* EditItem(int id) const;
    CheckBox* Check(int id) const;
    PushButton* Button(int id) const;
    StaticText* Static(int id) const;
    // All controls, in creation order.
    const std::vector<Control*>& Controls() const { return controls_; }

    // WM_SETTEXT and WM_GETTEXT on a control; nothing for an id without one.
    void SetItemText(int id, std::string_view text);
    std::string ItemText(int id) const;
    // WM_GETTEXT with a count that includes the terminator: copies at most
    // count - 1 bytes and a zero, returns the bytes copied.
    std::size_t GetItemText(int id, char* buffer, std::size_t count) const;
    // WM_SETFONT and WM_GETFONT.
    void SetItemFont(int id, const QFont& font);
    QFont ItemFont(int id) const;
    // EnableWindow, ShowWindow on a control, SetFocus(GetDlgItem(id)).
    void EnableItem(int id, bool enable);
    void ShowItem(int id, bool show);
    void FocusItem(int id);

    // A push button made at run time, at a position and size in pixels of the
    // client area, with the system font until given another. REQUIRES:
    // Create() has run.
    PushButton* CreateButton(int id, std::string_view caption, const QRect& pixels,
                             bool is_default = false);

    // --- The window ---
    void SetCaption(std::string_view text);
    std::string Caption() const;
    // The template font's base units, and template units to pixels.
    BaseUnits Units() const { return units_; }
    QRect MapDialogRect(const QRect& dialog_units) const;

    // SetTimer: WM_TIMER with this id every milliseconds (at least 1) until
    // KillTimer; a running timer of the same id is restarted. Returns false
    // when it cannot be started.
    bool SetTimer(int timer_id, unsigned milliseconds);
    // KillTimer: false when no such timer runs.
    bool KillTimer(int timer_id);
    bool TimerRunning(int timer_id) const;

    // SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST and no move, no size,
    // no activation: only the window's layer changes.
    void SetTopmost(bool on);
    bool Topmost() const;
    // ShowWindow with a show command (kSwHide, kSwShowNormal, ...). Commands
    // without "no activate" in their name activate the window.
    void ShowWindow(int command);
    // IsIconic.
    bool Minimized() const { return isMinimized(); }

  signals:
    // A modeless dialog ended (EndDialog); Application::Run ends with it.
    void Ended(int code);
    // A command (posted, Enter, Escape) has been handled; for what follows
    // it, e.g. the focus moving on.
    void CommandHandled(int id, int code);

  protected:
    // The set-up step: the window and its template controls exist.
    virtual void SetupWindow() {}
    virtual void Ok() { EndDialog(kIdOk); }
    virtual void Cancel() { EndDialog(kIdCancel); }
    // Notifications of controls without a route and other than kIdOk and
    // kIdCancel.
    virtual void DefaultChildNotify(int id, int code) {}
    // Commands other than kIdOk and kIdCancel without a RouteCommand handler.
    virtual void DefaultCommand(int id, int code) {}
    virtual void Timer(int timer_id) {}
    // size_type: kSizeRestored, kSizeMinimized, kSizeMaximized.
    virtual void Size(int size_type) {}
    // state: kWaActive or kWaInactive.
    virtual void Activate(int state, bool minimized) {}
    // The user closes the window (title bar, system menu).
    virtual void Close() { Command(kIdCancel, 0); }
    virtual void WindowMessage(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {}

    // Handlers by control id and by command id; a later Route replaces an
    // earlier one for the same id.
    using Handler = std::function<void(int code)>;
    void Route(int id, Handler handler);
    void RouteCommand(int id, Handler handler);

    // Runs a command as Enter, Escape and posted commands do.
    void Command(int id, int code);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void done(int code) override;
    void reject() override;
    void accept() override;

  private:
    void RunQuietly();
    void BuildWindow();
    // Gives the controls that labels describe their names (label_for).
    void LinkLabels(const std::vector<Control*>& made);
    void AddControl(Control* control);
    void ChildNotify(int id, int code);
    PushButton* DefaultButton() const;
    QPoint TemplatePosition() const;

    const DialogTemplate& template_;
    WindowId id_;
    BaseUnits units_{};
    bool created_ = false;
    bool topmost_ = false;
    bool ending_ = false;               // inside EndDialog: the close that Qt sends is ours
    bool running_ = false;              // inside Execute
    bool ended_ = false;                // EndDialog ran during this run
    QEventLoop* quiet_loop_ = nullptr;  // the loop of a run without activation
    int end_code_ = 0;
    std::vector<Control*> controls_;
    std::map<int, Handler> routes_;
    std::map<int, Handler> command_routes_;
    std::map<int, QBasicTimer> timers_;
};

}  // namespace zelta::ui
