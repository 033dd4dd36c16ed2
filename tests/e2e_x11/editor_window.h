// The editor `zelta` as a child process on a private X server, with its
// keyboard on the X11 backend, and a mouse that clicks its controls.
//
// Qt before X: the X headers define macros that clash with Qt's names.
//
// Where the controls are comes from the MAIN template, laid out by the
// toolkit in this process on Qt's offscreen platform (the geometry depends
// only on the fonts, which both processes share); where the window is comes
// from the X server. REQUIRES: a QApplication exists in this process.
#pragma once

#include <QRect>
#include <map>
#include <memory>
#include <string>

#include "tests/editor/child_process.h"

struct _XDisplay;

namespace zelta::e2e {

class EditorWindow {
  public:
    // Starts the editor on display with the configuration file ini, its
    // runtime files in folder, and waits until its window shows the title.
    EditorWindow(const std::string& display, const std::string& ini, const std::string& folder,
                 const std::string& title);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Empty when the window is up; otherwise what went wrong.
    const std::string& error() const { return error_; }
    unsigned long window() const { return window_; }

    // Moves the pointer onto control id of the window and clicks it.
    void Click(int id);
    // The editor's process id, or -1.
    int pid() const { return child_ ? child_->pid() : -1; }
    // What the editor wrote to standard error so far.
    std::string Errors() const { return child_ ? child_->Err() : std::string(); }
    // Quits the editor as the window system's close does (SIGTERM).
    int Stop();

  private:
    unsigned long FindWindow(const std::string& title);

    _XDisplay* display_ = nullptr;
    std::unique_ptr<app::testing::ChildProcess> child_;
    unsigned long window_ = 0;  // an X window
    QPoint origin_;
    std::map<int, QRect> controls_;
    std::string error_;
};

}  // namespace zelta::e2e
