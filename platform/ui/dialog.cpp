/*
 * Builds a window from a template and runs it modally through Execute or modelessly through
 * ShowWindow, in the manner of a Win32 dialog. Both call Create, which makes the controls once.
 * Control notifications go to ChildNotify, while commands, Enter without a default button and
 * Escape go to Command; each looks for a handler registered for the id, then falls back to Ok,
 * Cancel or a default method. EndDialog records the result and stops the running loop. A shared
 * list of runs tells which dialog is innermost.
 */
#include "platform/ui/dialog.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>
#include <QWindow>
#include <algorithm>

#include "platform/ui/ansi_text.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_factory.h"
#include "platform/ui/dialog_accessible.h"
#include "platform/ui/edit.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/fonts.h"
#include "platform/ui/input_blocker.h"
#include "platform/ui/list_box.h"
#include "platform/ui/push_button.h"
#include "platform/ui/static_text.h"
#include "platform/ui/window_registry.h"

namespace zelta::ui {
namespace {

// The dialogs that Execute runs now, outermost first.
std::vector<Dialog*>& Runs() {
    static std::vector<Dialog*> runs;
    return runs;
}

// Erases by value, so a dialog that is not in the list, such as one destroyed after its run, is
// simply not found.
void Forget(Dialog* dialog) {
    std::vector<Dialog*>& runs = Runs();
    runs.erase(std::remove(runs.begin(), runs.end(), dialog), runs.end());
}

Qt::WindowFlags FlagsOf(StyleBits style) {
    using namespace window_style;
    // A window with a minimize box is a main window of its own.
    Qt::WindowFlags flags = (style & kMinimizeBox) ? Qt::Window : Qt::Dialog;
    // Turns off Qt's default title bar hints, so that only the parts the style asks for below
    // appear.
    flags |= Qt::CustomizeWindowHint;
    if (style & kCaption) {
        flags |= Qt::WindowTitleHint;
        // The close button comes with the system menu bit, and both depend on a caption.
        if (style & kSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    return flags;
}

}  // namespace

// Only registers and names the window. The controls wait for Create, so until then Item finds
// nothing.
Dialog::Dialog(const DialogTemplate& dialog_template, QWidget* owner)
    : QDialog(owner), template_(dialog_template), id_(RegisterWindow(this)) {
    // The static initializer installs the factory once, however many dialogs are made.
    static const bool accessible = (QAccessible::installFactory(DialogAccessibleFactory), true);
    (void)accessible;
    setObjectName(QString::fromLatin1(dialog_template.name));
    // A shown dialog stays modeless; exec() makes it modal for the length of its own run.
    setModal(false);
}

Dialog::~Dialog() {
    Forget(this);
    UnregisterWindow(id_);
    // The controls outlive this body (Qt deletes them later) and may still
    // notify, a focused one losing its focus; nothing is here to hear it.
    for (Control* control : controls_) control->SetNotifier(nullptr);
}

void Dialog::Create() {
    if (created_) return;
    // Set before building, so that a nested call during SetupWindow returns at once instead of
    // making a second set of controls.
    created_ = true;
    BuildWindow();
    SetupWindow();
}

void Dialog::BuildWindow() {
    const QFont font = template_.font_face != nullptr
                           ? DialogFont(template_.font_face, template_.font_points)
                           : SystemFont();
    setFont(font);
    // The units are measured from the font, and the size, position and control rectangles below
    // are computed from the units, so this order is fixed.
    units_ = MeasureBaseUnits(font);
    setWindowFlags(FlagsOf(template_.style));
    if (template_.caption != nullptr) setWindowTitle(FromWindows1252(template_.caption));
    setFixedSize(UnitsToPixelsX(units_, template_.cx), UnitsToPixelsY(units_, template_.cy));
    move(TemplatePosition());
    // Keeps a null for a control that could not be made, so that its indexes still match
    // template_.controls in LinkLabels; AddControl leaves nulls out of controls_.
    std::vector<Control*> made;
    for (const ControlTemplate& control : template_.controls) {
        made.push_back(CreateControl(control, units_, this));
        AddControl(made.back());
        // Each control is given the font outright: a style sheet on the
        // owner (the 3-D look's on the main window, which its dialogs
        // inherit) stops the dialog's font from reaching its children, which
        // would then show the desktop's wider default font.
        if (made.back() != nullptr) made.back()->Widget()->setFont(font);
    }
    // Waits until the loop is done, because a label may name a control that comes later in the
    // template.
    LinkLabels(made);
}

void Dialog::LinkLabels(const std::vector<Control*>& made) {
    for (std::size_t i = 0; i < made.size(); ++i) {
        const int target_id = template_.controls[i].label_for;
        Control* target = target_id == kNoId ? nullptr : Item(target_id);
        if (made[i] == nullptr || target == nullptr) continue;
        made[i]->Describe(target);
        // Qt reports a label's buddy to screen readers as labelled by it.
        if (auto* label = dynamic_cast<QLabel*>(made[i])) label->setBuddy(target->Widget());
    }
}

// An offset from the owner's window is mapped to the screen; with kAbsAlign, or without an owner,
// the offset already is the screen position. Needs units_ to be measured.
QPoint Dialog::TemplatePosition() const {
    const QPoint offset(UnitsToPixelsX(units_, template_.x), UnitsToPixelsY(units_, template_.y));
    const QWidget* owner = parentWidget();
    if (owner == nullptr || (template_.style & window_style::kAbsAlign)) return offset;
    return owner->window()->mapToGlobal(offset);
}

void Dialog::AddControl(Control* control) {
    if (control == nullptr) return;
    controls_.push_back(control);
    // The lambda holds a bare this, which is why the destructor clears the notifiers.
    control->SetNotifier([this](int id, int code) { ChildNotify(id, code); });
}

int Dialog::Execute() {
    end_code_ = 0;
    running_ = true;
    ended_ = false;
    // Listed before Create, so that a dialog run from within SetupWindow lands after this one and
    // counts as the innermost.
    Runs().push_back(this);
    Create();
    // SetupWindow may already have called EndDialog. The dialog is then never shown by this run,
    // and the code given there is returned.
    if (!ended_) {
        if (testAttribute(Qt::WA_ShowWithoutActivating))
            RunQuietly();
        else
            exec();
    }
    Forget(this);
    running_ = false;
    return end_code_;
}

// The cancel handling gets the first say. If it leaves the dialog open, the run is ended anyway,
// with code 0.
void Dialog::CancelRun() {
    Command(kIdCancel, kBnClicked);
    if (running_ && !ended_) EndDialog(0);
}

Dialog* Dialog::InnermostRun() {
    return Runs().empty() ? nullptr : Runs().back();
}

void Dialog::RunQuietly() {
    // A modal window of Qt's own is activated when shown; this run blocks the
    // other windows' input itself instead.
    InputBlocker blocker(this);
    QEventLoop loop;
    // Points at a local, so it is reset as soon as exec returns. Null tells EndDialog that there
    // is no quiet loop to stop.
    quiet_loop_ = &loop;
    show();
    loop.exec(QEventLoop::DialogExec);
    quiet_loop_ = nullptr;
}

// Serves both kinds of run and modeless use: QDialog::done ends the loop of exec(), the quiet loop
// is stopped by hand, and a dialog outside Execute reports its code through Ended, having no
// caller waiting for it.
void Dialog::EndDialog(int code) {
    end_code_ = code;
    ended_ = true;
    // While this is set, closeEvent accepts a close event that arrives during QDialog::done,
    // instead of asking Close() again.
    ending_ = true;
    // The qualified name is needed: a plain done(code) would come back here through the override
    // and recurse.
    QDialog::done(code);
    ending_ = false;
    if (quiet_loop_ != nullptr) quiet_loop_->exit();
    if (!running_) emit Ended(code);
}

void Dialog::done(int code) {
    EndDialog(code);
}
// Qt's accept and reject become commands here and do not end the dialog themselves; the handlers
// decide whether it ends.
void Dialog::accept() {
    Command(kIdOk, kBnClicked);
}
void Dialog::reject() {
    Command(kIdCancel, kBnClicked);
}

void Dialog::SendMessage(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
    switch (message) {
        case kWmCommand:
            // A nonzero low word of lparam marks a control's notification, with its code in the
            // high word. With wparam 7, lparam 0x00010005 is control 7 notifying code 1, while
            // 0x00010000 is command 7 with code 1.
            if (LowWord(lparam) != 0)
                ChildNotify(static_cast<int>(wparam), HighWord(lparam));
            else
                Command(static_cast<int>(wparam), HighWord(lparam));
            break;
        case kWmTimer:
            Timer(static_cast<int>(wparam));
            break;
        case kWmSize:
            Size(static_cast<int>(wparam));
            break;
        case kWmActivate:
            Activate(LowWord(wparam), HighWord(wparam) != 0);
            break;
        case kWmClose:
            Close();
            break;
        default:
            WindowMessage(message, wparam, lparam);
    }
}

void Dialog::Notify(int id, int code) {
    ChildNotify(id, code);
}

// A registered route replaces the built-in handling, even for OK and Cancel. Without one, those
// two ids call Ok or Cancel whatever the code is.
void Dialog::ChildNotify(int id, int code) {
    auto route = routes_.find(id);
    if (route != routes_.end()) {
        route->second(code);
    } else if (id == kIdOk) {
        Ok();
    } else if (id == kIdCancel) {
        Cancel();
    } else {
        DefaultChildNotify(id, code);
    }
}

void Dialog::Command(int id, int code) {
    auto route = command_routes_.find(id);
    if (route != command_routes_.end()) {
        route->second(code);
    } else if (id == kIdOk) {
        Ok();
    } else if (id == kIdCancel) {
        Cancel();
    } else {
        DefaultCommand(id, code);
    }
    // Comes after the handling, so that a listener sees its effects, and also for commands that no
    // route took. ChildNotify has no such signal.
    emit CommandHandled(id, code);
}

// One handler is kept per id; a later call replaces the earlier one. These routes serve control
// notifications, those of RouteCommand serve commands.
void Dialog::Route(int id, Handler handler) {
    routes_[id] = std::move(handler);
}

void Dialog::RouteCommand(int id, Handler handler) {
    command_routes_[id] = std::move(handler);
}

// The first match in creation order wins, so of several controls sharing an id only the first can
// be reached here.
Control* Dialog::Item(int id) const {
    auto found = std::find_if(controls_.begin(), controls_.end(),
                              [id](const Control* control) { return control->Id() == id; });
    return found == controls_.end() ? nullptr : *found;
}

QWidget* Dialog::ItemWidget(int id) const {
    Control* control = Item(id);
    return control ? control->Widget() : nullptr;
}

// This and the typed lookups below return null both for an unknown id and for a control of another
// kind.
ListBox* Dialog::List(int id) const {
    return dynamic_cast<ListBox*>(Item(id));
}
ComboBox* Dialog::Combo(int id) const {
    return dynamic_cast<ComboBox*>(Item(id));
}
Edit* Dialog::EditItem(int id) const {
    return dynamic_cast<Edit*>(Item(id));
}
CheckBox* Dialog::Check(int id) const {
    return dynamic_cast<CheckBox*>(Item(id));
}
PushButton* Dialog::Button(int id) const {
    return dynamic_cast<PushButton*>(Item(id));
}
StaticText* Dialog::Static(int id) const {
    return dynamic_cast<StaticText*>(Item(id));
}

// An unknown id is ignored, as in the other item setters; ItemText then gives an empty string and
// ItemFont the dialog's font.
void Dialog::SetItemText(int id, std::string_view text) {
    if (Control* control = Item(id)) control->SetText(text);
}

std::string Dialog::ItemText(int id) const {
    Control* control = Item(id);
    return control ? control->Text() : std::string();
}

std::size_t Dialog::GetItemText(int id, char* buffer, std::size_t count) const {
    return CopyText(buffer, count, ItemText(id));
}

void Dialog::SetItemFont(int id, const QFont& font) {
    if (QWidget* widget = ItemWidget(id)) widget->setFont(font);
}

QFont Dialog::ItemFont(int id) const {
    QWidget* widget = ItemWidget(id);
    return widget ? widget->font() : font();
}

void Dialog::EnableItem(int id, bool enable) {
    if (QWidget* widget = ItemWidget(id)) widget->setEnabled(enable);
}

void Dialog::ShowItem(int id, bool show) {
    if (QWidget* widget = ItemWidget(id)) widget->setVisible(show);
}

void Dialog::FocusItem(int id) {
    if (QWidget* widget = ItemWidget(id)) widget->setFocus(Qt::OtherFocusReason);
}

// Takes pixels, not dialog units, and uses the system font, unlike the controls that come from the
// template.
PushButton* Dialog::CreateButton(int id, std::string_view caption, const QRect& pixels,
                                 bool is_default) {
    auto* button = new PushButton(id, is_default, this);
    button->setObjectName(QString::number(id));
    button->setFont(SystemFont());
    button->setFocusPolicy(Qt::StrongFocus);
    button->setGeometry(pixels);
    button->SetText(caption);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
    AddControl(button);
    return button;
}

void Dialog::SetCaption(std::string_view text) {
    setWindowTitle(FromAnsi(text));
}

std::string Dialog::Caption() const {
    return ToAnsi(windowTitle());
}

QRect Dialog::MapDialogRect(const QRect& dialog_units) const {
    return UnitsToPixels(units_, dialog_units);
}

bool Dialog::SetTimer(int timer_id, unsigned milliseconds) {
    // An id already in use finds its existing timer, and start then restarts it with the new
    // interval.
    QBasicTimer& timer = timers_[timer_id];
    // Keeps the interval within a positive int: 0 becomes 1 ms, and 0xFFFFFFFF becomes 0x7FFFFFFF
    // rather than turning negative in the cast.
    timer.start(static_cast<int>(std::clamp(milliseconds, 1u, 0x7FFFFFFFu)), this);
    return timer.isActive();
}

bool Dialog::KillTimer(int timer_id) {
    auto found = timers_.find(timer_id);
    if (found == timers_.end()) return false;
    // Read before the erase, which destroys the timer and thereby stops it.
    const bool was_running = found->second.isActive();
    timers_.erase(found);
    return was_running;
}

bool Dialog::TimerRunning(int timer_id) const {
    auto found = timers_.find(timer_id);
    return found != timers_.end() && found->second.isActive();
}

void Dialog::timerEvent(QTimerEvent* event) {
    for (const auto& [timer_id, timer] : timers_) {
        if (timer.timerId() == event->timerId()) {
            Timer(timer_id);
            // Leaves the loop at once, as the handler may have set or killed timers and so changed
            // the map being walked.
            return;
        }
    }
    QDialog::timerEvent(event);
}

void Dialog::SetTopmost(bool on) {
    const bool was_topmost = topmost_;
    topmost_ = on;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Setting the widget's flags would re-create the window: a shown one
    // comes back moved and active, and the controls are polished anew and
    // lose the dialog's font. Only the flag changes, and the window system
    // is told directly.
    overrideWindowFlags(flags);
    // Before the native window exists there is nothing to tell; the flags stored above are used
    // when it is created.
    if (windowHandle() != nullptr) {
        windowHandle()->setFlags(flags);
        KeepFrameFixed(windowHandle());
    }
    // Skipped only when the dialog was not topmost and stays so.
    if (isVisible() && (on || was_topmost)) raise();
}

bool Dialog::Topmost() const {
    return topmost_;
}

void Dialog::ShowWindow(int command) {
    Create();
    const bool activate = command != kSwShowNoActivate && command != kSwShowMinNoActive &&
                          command != kSwShowNa && command != kSwHide;
    // The attribute outlasts this call: Execute reads it to choose between exec() and the quiet
    // loop.
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    switch (command) {
        case kSwHide:
            hide();
            return;
        case kSwShowMinimized:
        case kSwMinimize:
        case kSwShowMinNoActive:
            showMinimized();
            // The first two of these commands count as activating above, so returning here is what
            // keeps raise and activateWindow away from a window just minimized.
            return;
        case kSwShowMaximized:
            showMaximized();
            break;
        case kSwShow:
        case kSwShowNa:
            show();
            break;
        default:  // normal, no-activate, restore, default and unknown commands
            showNormal();
    }
    if (activate) {
        raise();
        activateWindow();
    }
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // Ctrl, Alt and Meta combinations are left to Qt. Keypad has to be let through because the
    // numeric pad's Enter carries that modifier.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Escape:
            Command(kIdCancel, kBnClicked);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A focused button has taken Enter already; here it is the
            // default button's, or the OK command's.
            if (PushButton* button = DefaultButton())
                button->click();
            else
                Command(kIdOk, kBnClicked);
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// A disabled default button is passed over, and the search goes on to the next one. With none
// left, Enter becomes the OK command.
PushButton* Dialog::DefaultButton() const {
    for (Control* control : controls_) {
        auto* button = dynamic_cast<PushButton*>(control);
        if (button != nullptr && button->TemplateDefault() && button->isEnabled()) return button;
    }
    return nullptr;
}

void Dialog::closeEvent(QCloseEvent* event) {
    if (ending_) {
        event->accept();
        return;
    }
    // The dialog decides: Close() ends it, or leaves it open.
    event->ignore();
    Close();
}

void Dialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const Qt::WindowStates before = change->oldState();
    const Qt::WindowStates now = windowState();
    // Other state bits, such as full screen, change nothing that Size reports.
    if ((before & (Qt::WindowMinimized | Qt::WindowMaximized)) ==
        (now & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    // Minimized is tested first because a maximized window keeps its maximized bit while
    // minimized: it reports kSizeMinimized going down and kSizeMaximized coming back.
    if (now & Qt::WindowMinimized)
        Size(kSizeMinimized);
    else if (now & Qt::WindowMaximized)
        Size(kSizeMaximized);
    else
        Size(kSizeRestored);
}

void Dialog::showEvent(QShowEvent* event) {
    // The native window exists now and is not mapped yet.
    KeepFrameFixed(windowHandle());
    QDialog::showEvent(event);
}

void Dialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    const StyleBits style = template_.style;
    if ((style & window_style::kBorder) && !(style & window_style::kCaption)) {
        // Without a caption bar the window system draws no frame.
        QPainter painter(this);
        painter.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // hence the shrink: for 200 by 100 pixels the edges fall on column 199 and row 99.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

bool Dialog::event(QEvent* event) {
    // Posted messages arrive through Qt's event queue and take the same path as sent ones from
    // here on.
    if (event->type() == PostedMessage::Type()) {
        const auto* posted = static_cast<PostedMessage*>(event);
        SendMessage(posted->message, posted->wparam, posted->lparam);
        return true;
    }
    // Activation is reported first and still passed to QDialog below, which needs the event for
    // its own work.
    if (event->type() == QEvent::WindowActivate) Activate(kWaActive, isMinimized());
    if (event->type() == QEvent::WindowDeactivate) Activate(kWaInactive, isMinimized());
    return QDialog::event(event);
}

}  // namespace zelta::ui
