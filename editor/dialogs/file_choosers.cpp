#include "editor/dialogs/file_choosers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <cstdlib>
#include <cstring>

#include "editor/dialogs/file_filter.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_ops.h"

namespace zelta {

namespace {

constexpr const char* kAllFiles = "All files:*.*";

bool QtOwnDialogWanted() {
    const char* wanted = std::getenv(kFileDialogEnvironment);
    return wanted != nullptr && std::strcmp(wanted, "qt") == 0;
}

QStringList NameFilters(const char* filter) {
    QStringList filters;
    for (const FileType& type : ParseFileFilter(filter)) {
        filters << ui::FromAnsi(QtNameFilter(type));
    }
    return filters;
}

ChosenFile Answer(const QFileDialog& dialog) {
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return {};
    ChosenFile chosen;
    chosen.path = QFile::encodeName(files.first()).toStdString();
    std::size_t slash = chosen.path.rfind('/');
    chosen.name_offset = slash == std::string::npos ? 0 : slash + 1;
    return chosen;
}

// The modal dialog that asks (the map tool), else the main window, unless it
// is minimized or hidden: a window manager may keep the dialogs of such a
// window off the screen. Owned, the chooser stays above its owner also while
// the main window stays on top.
QWidget* Owner() {
    if (QWidget* asking = QApplication::activeModalWidget()) return asking;
    QWidget* main_window = ui::MainWindow();
    if (main_window == nullptr || !main_window->isVisible() || main_window->isMinimized())
        return nullptr;
    return main_window;
}

// One run of the dialog. Modal for the whole program, so that no command of
// the editor can start meanwhile.
ChosenFile RunFileDialog(QFileDialog::AcceptMode mode, const char* proposed_name,
                         const char* filter) {
    QFileDialog dialog(Owner());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // The description is shown as given; the patterns follow from it.
    QFileDialog::Options options =
        QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails;
    if (QtOwnDialogWanted()) options |= QFileDialog::DontUseNativeDialog;
    dialog.setOptions(options);
    dialog.setDirectory(QDir::currentPath());
    const QStringList filters = NameFilters(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (mode == QFileDialog::AcceptSave) {
        std::string extension = DefaultExtension(filter);
        if (!extension.empty()) dialog.setDefaultSuffix(ui::FromAnsi(extension));
        if (proposed_name != nullptr && *proposed_name != '\0') {
            dialog.selectFile(QFile::decodeName(proposed_name));
        }
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return Answer(dialog);
}

}  // namespace

ChosenFile ChooseOpenFile(const char* filter) {
    const char* offered = filter == nullptr || *filter == '\0' ? kAllFiles : filter;
    return RunFileDialog(QFileDialog::AcceptOpen, nullptr, offered);
}

ChosenFile ChooseSaveFile(const char* proposed_name, const char* filter) {
    return RunFileDialog(QFileDialog::AcceptSave, proposed_name, filter == nullptr ? "" : filter);
}

}  // namespace zelta
