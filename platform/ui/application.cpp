#include "platform/ui/application.h"

#include <QPointer>

#include "platform/ui/dialog.h"
#include "platform/ui/fonts.h"
#include "platform/ui/window_ops.h"

namespace zelta::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    InstallFontSubstitutions();
    // The main window's end ends the program, not the last window closed:
    // the main window may be hidden while the program runs on.
    setQuitOnLastWindowClosed(false);
}

int Application::Run(Dialog& main) {
    SetMainWindow(&main);
    int code = 0;
    QPointer<Dialog> guard(&main);
    const auto ended = connect(&main, &Dialog::Ended, this, [this, &code](int end_code) {
        code = end_code;
        quit();
    });
    const auto destroyed = connect(&main, &QObject::destroyed, this, [this] { quit(); });
    exec();
    disconnect(ended);
    disconnect(destroyed);
    if (guard) SetMainWindow(nullptr);
    return code;
}

}  // namespace zelta::ui
