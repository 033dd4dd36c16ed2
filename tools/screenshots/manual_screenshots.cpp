// zelta-manual-screenshots: takes the manual's pictures of the editor's
// windows. It sets the main window up on a copy of examples/zelta.ini, on
// the simulated keyboard, presses each button as a user would and saves
// every window that opens as a PNG. A button that opens nothing yet is left
// out with a note, so the program can be run again as the editor grows.
//
// usage: zelta-manual-screenshots OUTPUT-FOLDER EXAMPLE-INI
// Run it on an X server (scripts/manual-screenshots.sh starts Xvfb).
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "editor/dialogs/font_chooser.h"
#include "editor/dialogs/info_box.h"
#include "editor/dialogs/message_box.h"
#include "editor/dialogs/write_failure.h"
#include "editor/look_3d/look_3d.h"
#include "editor/main_window/main_window.h"
#include "platform/help/help_viewer.h"
#include "platform/ui/application.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_ops.h"
#include "resources/ids/main_window_ids.h"
#include "resources/ids/map_tool_ids.h"
#include "resources/templates.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace {

namespace main_ids = zelta::resources::main_ids;
namespace maptool_ids = zelta::resources::maptool_ids;
using zelta::ui::Dialog;

QString output;
int saved = 0;
QStringList taken;  // the pictures of this run

void Serve() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Save(QWidget* window, const char* name) {
    Serve();
    const QString path = QDir(output).filePath(QString::fromLatin1(name) + ".png");
    if (window->grab().save(path)) {
        std::printf("  %s\n", qPrintable(path));
        ++saved;
        taken << QString::fromLatin1(name);
    } else {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    }
}

// Runs press (which may open a modal dialog of that template); once the
// dialog is open, runs inside(dialog), saves it as name and ends it with
// end_code. Says so when press opened nothing.
void Shoot(const char* template_name, const char* name, std::function<void()> press,
           std::function<void(Dialog*)> inside = {}, int end_code = zelta::ui::kIdCancel) {
    bool opened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Dialog* dialog = zelta::ui::FindDialog(template_name);
        if (dialog == nullptr) return;
        watch.stop();
        opened = true;
        Serve();
        if (inside) inside(dialog);
        Save(dialog, name);
        dialog->EndDialog(end_code);
    });
    watch.start(20);
    press();
    if (!opened) std::printf("  %s: nothing opened (not built yet?)\n", name);
}

// Shoot, and when press opens nothing yet, the bare template instead, so
// that the manual has a picture until the dialog is built.
void ShootOrTemplate(const char* template_name, const char* name, std::function<void()> press,
                     std::function<void(Dialog*)> inside = {}) {
    Shoot(template_name, name, std::move(press), std::move(inside));
    if (taken.contains(QString::fromLatin1(name))) return;
    Dialog bare(zelta::resources::Template(template_name), zelta::ui::MainWindow());
    bare.Create();
    bare.show();
    Save(&bare, name);
    std::printf("  %s: the bare template; run again once the dialog is built\n", name);
}

void PressOn(Dialog* dialog, int id) {
    dialog->Notify(id, zelta::ui::kBnClicked);
}

// Captures Alt+A in the key field, so that the main window shows a key
// being edited with its text ("ä" in the example's map German).
void CaptureKeyA(zelta::app::MainWindow& window) {
    window.FocusItem(main_ids::kKeyField);
    Serve();
    // Bit 29 of the key data: Alt held.
    const std::uint32_t data = 1u | (30u << 16) | (1u << 29);
    KEYBOARDHOOK(0, 'A', data);
    KEYBOARDHOOK(0, 'A', data | 0xC0000000u);
    Serve();
    window.FocusItem(main_ids::kMapList);
}

void TakeAll(zelta::app::MainWindow& window) {
    CaptureKeyA(window);
    Save(&window, "main-window");
    auto main_button = [&window](int id) { return [&window, id] { PressOn(&window, id); }; };

    Shoot("SETTINGS", "settings", main_button(main_ids::kSettings));
    Shoot(zelta::kFontChooserTemplate, "font-chooser", main_button(main_ids::kFont),
          [](Dialog* chooser) {
              // The face that stands in for the default Times New Roman.
              zelta::ui::ComboBox* faces = chooser->Combo(zelta::kFaceListId);
              faces->SetCurSel(faces->FindExact(-1, "Liberation Serif"));
          });
    Shoot(zelta::kMessageBoxTemplate, "hide-question", main_button(main_ids::kHide), {}, 2);
    Shoot(zelta::kMessageBoxTemplate, "about", main_button(main_ids::kAbout), {}, 1);
    Shoot(
        zelta::kMessageBoxTemplate, "write-failure", [] { zelta::ReportWriteFailure(); }, {}, 1);
    Shoot(zelta::kInfoBoxTemplate, "info-box", [] { zelta::ShowInfoBox("German", 60000); });

    // The map tool and its prompts.
    ShootOrTemplate("MAPTOOL", "map-tool", main_button(main_ids::kMapTool), [](Dialog* tool) {
        Shoot("ASKNAME", "ask-name", [tool] { PressOn(tool, maptool_ids::kNewMap); });
    });
    if (!taken.contains("ask-name")) {
        ShootOrTemplate("ASKNAME", "ask-name", [] {});
    }
    // The dead key prompt, once a key is chosen.
    ShootOrTemplate("ASKDEAD", "ask-dead", main_button(main_ids::kKill));

    PressOn(&window, main_ids::kHelp);
    if (zelta::help::HelpViewer* viewer = zelta::help::OpenViewer()) {
        Save(viewer, "help-viewer");
        zelta::help::QuitHelp();
    } else {
        std::printf("  help-viewer: nothing opened\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER EXAMPLE-INI\n", argv[0]);
        return 2;
    }
    output = QString::fromLocal8Bit(argv[1]);
    const QString example = QString::fromLocal8Bit(argv[2]);
    if (!zelta::ui::DisplayAvailable() || ZeltaSelectKeyboard("sim") != 0) {
        std::fprintf(stderr, "%s: needs a display and the simulated keyboard\n", argv[0]);
        return 1;
    }
    zelta::ui::Application application(argc, argv);
    QDir().mkpath(output);
    const QString config = QDir(QDir::tempPath()).filePath("zelta-manual-screenshots.ini");
    QFile::remove(config);
    if (!QFile::copy(example, config)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(example));
        return 1;
    }
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);

    zelta::app::Look3D look(true, QStringLiteral(ZELTA_CTL3D_MODULE));
    look.Register(&application);
    look.AutoSubclass(&application);
    int code = 0;
    {
        zelta::app::MainWindow window(config.toStdString(), std::nullopt, look);
        window.Create();
        window.ShowWindow(zelta::ui::kSwShowNormal);
        zelta::ui::SetMainWindow(&window);
        QTimer::singleShot(200, [&] {
            TakeAll(window);
            window.EndDialog(0);
        });
        application.Run(window);
        code = saved > 0 ? 0 : 1;
    }
    look.Unregister(&application);
    QFile::remove(config);
    std::printf("%d pictures\n", saved);
    return code;
}
