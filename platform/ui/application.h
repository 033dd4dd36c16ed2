// The application object: Qt's application with the editor's fonts, running
// the message loop until the main window ends.
#pragma once

#include <QApplication>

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
    int Run(Dialog& main);
};

}  // namespace zelta::ui
