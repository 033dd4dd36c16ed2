#include "editor/startup/editor_program.h"

#include <QFileInfo>
#include <cstdio>
#include <string>
#include <vector>

#include "config/write_failure.h"
#include "editor/desktop/autostart.h"
#include "editor/desktop/tray_indicator.h"
#include "editor/dialogs/write_failure.h"
#include "editor/keys/key_names.h"
#include "editor/look_3d/look_3d.h"
#include "editor/main_window/main_window.h"
#include "editor/main_window/manual_location.h"
#include "editor/main_window/version.h"
#include "editor/startup/command_line.h"
#include "editor/startup/config_notice.h"
#include "editor/startup/first_start.h"
#include "editor/startup/instance_socket.h"
#include "editor/startup/termination_signals.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "platform/ui/application.h"
#include "platform/ui/icons.h"
#include "platform/ui/window_ops.h"
#include "zelta_keyboard.h"

namespace zelta::app {

namespace {

constexpr const char* kNoDisplay =
    "zelta: no display to show the editor on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "to run it without one, start it under a virtual display: xvfb-run -a %s\n";

constexpr const char* kUnreachableDisplay =
    "zelta: %s; check DISPLAY, or run it under a virtual display: xvfb-run -a %s\n";

// Tells the running copy to show its window; later starts then show theirs
// minimized.
int StartSecondCopy(const CommandLine& line, const QString& answer) {
    profile::WritePrivateProfileString(config::kSectionSettings, config::kKeyShowWindow,
                                       config::kShowWindowMinimized, line.config_path.c_str());
    if (answer.isEmpty()) {
        std::printf("zelta: Mirla is already running, but did not answer\n");
    } else {
        std::printf("zelta: Mirla is already running; its window was brought up (%s)\n",
                    qPrintable(answer));
    }
    return 0;
}

// One copy per user; returns false when this one is the second.
bool ClaimInstance(InstanceSocket& instance, const CommandLine& line, int* exit_code) {
    QString detail;
    InstanceSocket::Role role = instance.Claim(&detail);
    if (role == InstanceSocket::Role::kSecond) {
        *exit_code = StartSecondCopy(line, detail);
        return false;
    }
    if (role == InstanceSocket::Role::kAlone) {
        std::fprintf(stderr, "zelta: cannot tell whether another copy runs: %s\n",
                     qPrintable(detail));
    }
    return true;
}

// The notices at start, each in a box that waits for the user; a
// termination request closes the box shown and skips the rest.
void NoticeStartProblems(MainWindow& window, const CommandLine& line,
                         const ui::Application& application) {
    if (!application.Ending()) window.NoticeKeyboardProblem();
    if (!application.Ending()) window.NoticeFocusProblem(ZeltaFocusError());
    if (!application.Ending()) NoticeConfigProblem(line);
}

// The application start step: the main window set up, shown and run.
int RunMainWindow(ui::Application& application, const CommandLine& line, Look3D& look) {
    // Caught from the start: a request closes what waits for the user then
    // (the first start's offer, a notice), and the window ends as a close
    // ends it, which saves the current map.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     [&application] { application.EndProgram(); });
    QString folder_error;
    QString folder = InstanceFolder(&folder_error);
    InstanceSocket instance(folder);
    int exit_code = 0;
    if (folder.isEmpty()) {
        std::fprintf(stderr, "zelta: runs without the one-copy rule: %s\n",
                     qPrintable(folder_error));
    } else if (!ClaimInstance(instance, line, &exit_code)) {
        return exit_code;
    }
    // Before the window: the library's first load reads the file it writes.
    const bool first_start = RunFirstStart(line.config_path, FindExampleMaps(ExampleFolders()));
    if (application.Ending()) return 0;
    UseKeyboardLayout(KeyboardLayout::FromSystem());
    MainWindow window(line.config_path, line.start_map, look);
    window.setWindowIcon(ui::LoadIcon("MAIN"));
    window.Create();
    if (window.Stopped()) return 0;
    NoticeStartProblems(window, line, application);
    if (application.Ending()) return 0;
    instance.SetShowHandler([&window] { return window.ShowFromSecondStart(); });
    TrayIndicator tray(window, QCoreApplication::applicationFilePath());
    // A first start is seen, whatever the stored default says.
    window.ShowWindow(first_start ? ui::kSwShowNormal
                                  : profile::GetPrivateProfileInt(
                                        config::kSectionSettings, config::kKeyShowWindow,
                                        config::kDefaultShowWindow, line.config_path.c_str()));
    application.Run(window);
    return 0;
}

// --autostart: writes or removes the login entry, which starts this program
// with this configuration file; returns the exit code.
int ChangeAutostart(const CommandLine& line) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QString config = QString::fromStdString(line.config_path);
    // A bare name is found in the configuration folder; any other relative
    // path is meant from here, not from where the session starts.
    if (config.contains('/')) config = QFileInfo(config).absoluteFilePath();
    QString error;
    if (!SetAutostart(*line.autostart, program, config, &error)) {
        std::fprintf(stderr, "zelta: %s\n", qPrintable(error));
        return 1;
    }
    std::printf(*line.autostart ? "zelta: Mirla starts at login (%s)\n"
                                : "zelta: Mirla no longer starts at login (%s removed)\n",
                qPrintable(AutostartEntryPath()));
    return 0;
}

// For --help: where the installed manual and example maps were found, so
// that a user (and the package check) sees what the program relies on.
std::string InstalledFilesText() {
    const std::string manual = FindManualIndex(ManualFolders());
    const std::string examples = FindExampleMaps(ExampleFolders());
    return "The manual (the ? button; also man zelta): " +
           (manual.empty() ? std::string("not found") : manual) +
           "\nThe example maps: " + (examples.empty() ? std::string("not found") : examples) + "\n";
}

// Prints what --help, --version, --autostart or a refused line ask for; true
// when the program ends here.
bool AnswerWithoutWindow(const CommandLine& line, const char* program, int* exit_code) {
    if (!line.error.empty()) {
        std::fprintf(stderr, "zelta: %s\n%s", line.error.c_str(), CommandLineHelp().c_str());
        *exit_code = 2;
    } else if (line.help) {
        std::fputs((CommandLineHelp() + InstalledFilesText()).c_str(), stdout);
    } else if (line.version) {
        std::printf("zelta (Mirla) %s\n", kProgramVersion);
    } else if (line.autostart) {
        *exit_code = ChangeAutostart(line);
    } else if (ZeltaSelectKeyboard(line.keyboard.c_str()) != 0) {
        std::fprintf(stderr, "zelta: the keyboard backend \"%s\" is not built in\n",
                     line.keyboard.c_str());
        *exit_code = 1;
    } else if (!ui::DisplayAvailable()) {
        std::fprintf(stderr, kNoDisplay, program);
        *exit_code = 1;
    } else if (std::string why; !ui::DisplayReachable(&why)) {
        std::fprintf(stderr, kUnreachableDisplay, why.c_str(), program);
        *exit_code = 1;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int RunEditor(int argc, char** argv) {
    CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    int exit_code = 0;
    if (AnswerWithoutWindow(line, argv[0], &exit_code)) return exit_code;
    config::SetWriteFailureReporter([](const char*) { ReportWriteFailure(); });
    Look3D look(line.use_3d);
    ui::Application application(argc, argv);
    application.setWindowIcon(ui::LoadIcon("MAIN"));
    look.Register(&application);
    look.AutoSubclass(&application);
    exit_code = RunMainWindow(application, line, look);
    look.Unregister(&application);
    return exit_code;
}

}  // namespace zelta::app
