// Choosing a file to read and naming a file to write, on Qt's file dialog:
// the desktop's own dialog where Qt offers one (a portal, the GTK or KDE
// dialog), Qt's own otherwise. With ZELTA_FILE_DIALOG=qt in the environment
// Qt's own widget dialog is always used (tests drive it so).
//
// The dialogs belong to the editor's modal dialog that asks, else to its
// main window while that is shown (ui::MainWindow()), so they stand above it
// also while it stays on top; they are modal for the whole program (no
// command of the editor can start meanwhile) and open in the current folder.
// Paths are carried whole, however long: a cut path would name another file.
//
// Thread safety: GUI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelta {

// The chooser's answer: the file's full path (bytes as the file system names
// them), or empty when the user cancelled.
struct ChosenFile {
    std::string path;
    std::size_t name_offset = 0;  // where the file's name starts, after its folder

    bool empty() const { return path.empty(); }
    std::string_view Name() const { return std::string_view(path).substr(name_offset); }
};

// The environment variable that, set to "qt", keeps to Qt's own dialog.
inline constexpr char kFileDialogEnvironment[] = "ZELTA_FILE_DIALOG";

// Lets the user pick an existing file. filter: see file_filter.h; an empty
// filter offers "All files", every name. The first file type is selected;
// no name is proposed.
ChosenFile ChooseOpenFile(const char* filter);

// Lets the user name a file to write, proposing proposed_name (a name in the
// current folder, or a path). An existing file is accepted without a question;
// a name typed without an extension gets the filter's default extension
// (DefaultExtension). An empty filter offers no file types (every name shows).
ChosenFile ChooseSaveFile(const char* proposed_name, const char* filter);

}  // namespace zelta
