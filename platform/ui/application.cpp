#include "platform/ui/application.h"

#include <QDialog>
#include <QTimer>

#include "platform/ui/dialog.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messages.h"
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
    main_ = &main;
    int code = 0;
    QPointer<Dialog> guard(&main);
    const auto ended = connect(&main, &Dialog::Ended, this, [this, &code](int end_code) {
        code = end_code;
        quit();
    });
    const auto destroyed = connect(&main, &QObject::destroyed, this, [this] { quit(); });
    // A quit before exec() is lost: exec() starts anew.
    if (ending_) QTimer::singleShot(0, this, &Application::EndStep);
    exec();
    disconnect(ended);
    disconnect(destroyed);
    main_ = nullptr;
    if (guard) SetMainWindow(nullptr);
    return code;
}

void Application::EndProgram() {
    if (ending_) return;
    ending_ = true;
    EndStep();
}

void Application::EndStep() {
    Dialog* run = Dialog::InnermostRun();
    QWidget* modal = activeModalWidget();
    if (run == nullptr && modal == nullptr) {
        EndMain();
        return;
    }
    // Queued before the run ends: its Cancel may run a box of its own, in
    // whose loop the next step then runs.
    QTimer::singleShot(0, this, &Application::EndStep);
    // Only Qt's own dialogs (a file dialog) run above ours unseen by
    // InnermostRun; a dialog that Execute runs quietly is no modal widget.
    if (run == nullptr || (modal != nullptr && qobject_cast<Dialog*>(modal) == nullptr)) {
        EndModalWidget(modal);
    } else if (!run->RunEnding()) {
        run->CancelRun();
    }
}

void Application::EndModalWidget(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    // Hiding a dialog ends its exec() too.
    if (modal == activeModalWidget()) modal->hide();
}

void Application::EndMain() {
    if (main_ == nullptr) return;
    main_->SendMessage(kWmClose, 0, 0);
    // A termination ends the program even when Close() keeps the window.
    quit();
}

}  // namespace zelta::ui
