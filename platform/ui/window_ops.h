// Window functions that are not about one dialog: the beep, the active
// window, the program's main window, finding a window by class.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

namespace zelta::ui {

class Dialog;

// MessageBeep: the platform's beep. While a beep handler is set (tests) the
// handler runs instead; nullptr restores the beep.
void MessageBeep(unsigned type);
void SetBeepHandler(std::function<void(unsigned type)> handler);

// GetActiveWindow: this program's active top-level window, or nullptr when
// the active window belongs to another program or there is none.
QWidget* ActiveWindow();
// SetActiveWindow: raises and activates window; nullptr does nothing.
void SetActiveWindow(QWidget* window);

// The program's main window, owner of the editor's message and info boxes;
// nullptr while there is none. Application::Run sets it.
Dialog* MainWindow();
void SetMainWindow(Dialog* window);

// FindWindow by class name among this program's dialogs, or nullptr.
Dialog* FindWindow(std::string_view class_name);
// The shown dialog built from the template of that name, the most recently
// created one when there are several, or nullptr. Tests find open boxes so.
Dialog* FindDialog(std::string_view template_name);

// Whether a window system is there to show windows on: a platform chosen
// with QT_QPA_PLATFORM, or DISPLAY or WAYLAND_DISPLAY set.
bool DisplayAvailable();
// Whether the X display that Qt's xcb platform would use can be opened; true
// when another platform is chosen or Wayland is there. Qt aborts the program
// when it cannot open its display, so the program asks first. why: the
// reason when it cannot.
bool DisplayReachable(std::string* why);

}  // namespace zelta::ui
