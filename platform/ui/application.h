// The application object: Qt's application with the editor's fonts, running
// the message loop until the main window ends.
//
// Thread safety: GUI thread only.
#pragma once

#include <QApplication>
#include <QPointer>

namespace zelta::ui {

class Dialog;

class Application : public QApplication {
    Q_OBJECT
  public:
    // REQUIRES: DisplayAvailable() (window_ops.h); Qt ends the program
    // without a window system. argc and argv must outlive the object.
    Application(int& argc, char** argv);

    // Makes main the main window (SetMainWindow) and runs the message loop
    // until main ends (EndDialog) or is destroyed. Returns main's end code.
    // After EndProgram, main is closed as soon as the loop runs.
    int Run(Dialog& main);

    // Ends the program as closing the main window does, whatever runs: the
    // modal runs end first, innermost first, each as Escape would end it (a
    // dialog of Qt's own is rejected), and each is left to return to the
    // code that ran it before the next one ends; then the main window is
    // closed (its Close()) and Run returns, even when Close() keeps the
    // window. Called before Run, it ends the runs there are, and Run then
    // closes main at once. Later calls do nothing.
    void EndProgram();
    // Whether EndProgram has been called: code between runs starts no more
    // work that waits for the user.
    bool Ending() const { return ending_; }

  private:
    // Ends the innermost modal run and comes again, or, when none runs,
    // the main window.
    void EndStep();
    void EndModalWidget(QWidget* modal);
    void EndMain();

    QPointer<Dialog> main_;
    bool ending_ = false;
};

}  // namespace zelta::ui
