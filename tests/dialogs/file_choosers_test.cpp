// The file choosers on Qt's own file dialog, worked through its accessible
// interface.
#include "editor/dialogs/file_choosers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>
#include <string>

#include "tests/dialogs/file_dialog_driver.h"
#include "tests/dialogs/modal_script.h"
#include "tests/support/scratch_folder.h"

namespace zelta {
namespace {

using testing::ModalScript;

class FileChoosersTest : public ::testing::Test {
  protected:
    // The variable is set before a chooser opens and overwrites a value it already had. The tests
    // type bare names such as maps.key and expect them in the scratch folder, so the process has
    // to stand in that folder.
    void SetUp() override {
        ::setenv(kFileDialogEnvironment, "qt", 1);
        // Read before the folder changes, or TearDown would have nowhere to go back to.
        old_folder_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder_.path().string())));
        testing::WriteFile(folder_ / "maps.key", "[MAPS]\nWork=\n");
        testing::WriteFile(folder_ / "old.key", "[MAPS]\n");
    }
    // Runs before the members are destroyed, so the process has left the scratch folder by the
    // time folder_ goes.
    void TearDown() override { QDir::setCurrent(old_folder_); }

    // What the open dialog showed.
    struct Seen {
        QStringList filters;
        QString shown_type;
        QString proposed;
        // Both flags start at the value the tests reject, so a dialog that was not looked at
        // cannot pass for a window without owner that is application modal.
        bool owned = true;
        bool application_modal = false;
    };

    // Records what the dialog shows, types name into it and presses button.
    void Answer(ModalScript& script, Seen& seen, const QString& name, const QString& button) {
        // Only queues the step, so it has to be called before the chooser, which blocks until the
        // dialog is closed. The step keeps a reference to seen, which must outlive the chooser
        // call, and its own copies of name and button.
        script.OnFileDialog("type " + name.toStdString(), [&seen, name,
                                                           button](QFileDialog& dialog) {
            seen.filters = dialog.nameFilters();
            seen.owned = dialog.parentWidget() != nullptr;
            seen.application_modal = dialog.windowModality() == Qt::ApplicationModal;
            seen.shown_type = testing::ShownFileType(dialog);
            // Read before anything is typed, so that it is the dialog's own proposal and not the
            // text entered below. It stays empty when the field is not found.
            if (auto* field = testing::FindNamed(&dialog, QAccessible::EditableText, "File name"))
                seen.proposed = field->text(QAccessible::Value);
            // An empty name leaves the field alone, which lets a test confirm the proposed name.
            if (!name.isEmpty()) {
                EXPECT_TRUE(testing::EnterFileName(dialog, name));
            }
            EXPECT_TRUE(testing::PressFileDialogButton(dialog, button));
        });
    }

    testing::ScratchFolder folder_;
    QString old_folder_;
};

TEST_F(FileChoosersTest, OpenOffersTheFilterAndGivesTheWholePath) {
    struct Case {
        const char* filter;
        const char* qt_filter;
        const char* shown;
    } cases[] = {
        {"", "All files (*)", "All files"},
        {"Mapfiles (*.key):*.key", "Mapfiles (*.key) (*.key)", "Mapfiles (*.key)"},
    };
    // An empty filter must still offer one type, all files. In the other case the description has
    // a pattern in brackets of its own: Qt is given "Mapfiles (*.key) (*.key)" and shows "Mapfiles
    // (*.key)", without the last bracket.
    for (const Case& c : cases) {
        ModalScript script;
        Seen seen;
        Answer(script, seen, "maps.key", "Open");
        ChosenFile chosen = ChooseOpenFile(c.filter);
        // Steps left in the script mean that the dialog did not come up as expected, and Left()
        // goes into the failure message.
        EXPECT_TRUE(script.Done()) << script.Left();
        EXPECT_EQ(seen.filters, QStringList{c.qt_filter}) << c.filter;
        EXPECT_EQ(seen.shown_type, c.shown) << c.filter;
        EXPECT_EQ(seen.proposed, "") << "no name is proposed";
        EXPECT_FALSE(seen.owned) << "a window of its own";
        EXPECT_TRUE(seen.application_modal) << "no command of the editor can start meanwhile";
        // The name was typed without a folder, so the whole path shows that it was completed from
        // the current one.
        EXPECT_EQ(chosen.path, folder_ / "maps.key");
        EXPECT_EQ(chosen.Name(), "maps.key");
    }
}

// Far beyond the 128 bytes of old: a cut path would name another file.
TEST_F(FileChoosersTest, LongPathsAreCarriedWhole) {
    std::filesystem::path deep = folder_.path();
    // Six nested folders of 60 letters, aaa... to fff..., add 6 * 61 = 366 characters with their
    // separators, so the path passes 360 whatever the length of the scratch folder's own path. The
    // length is spread over several folders because a single name is limited to 255 bytes on
    // common file systems.
    for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    std::string path = (deep / "far away.key").string();
    testing::WriteFile(path, "[MAPS]\nWork=\n");
    ASSERT_GT(path.size(), 360u);
    ModalScript script;
    Seen seen;
    Answer(script, seen, QString::fromStdString(path), "Open");
    ChosenFile chosen = ChooseOpenFile("Mapfiles (*.key):*.key");
    EXPECT_TRUE(script.Done()) << script.Left();
    EXPECT_EQ(chosen.path, path);
    EXPECT_EQ(chosen.Name(), "far away.key");
}

TEST_F(FileChoosersTest, SaveAppendsTheExtensionAndAsksNothing) {
    struct Case {
        const char* typed;
        const char* file;
    } cases[] = {
        {"mine", "mine.key"},
        {"notes.txt", "notes.txt"},
        {"old.key", "old.key"},  // exists: accepted without a question
        {"", "export.key"},      // the proposed name as it stands
    };
    // The extension of the filter is added only to a name that has none: mine becomes mine.key,
    // while notes.txt stays although it does not match *.key. For old.key the script holds no step
    // for a question, just the one that presses Save.
    for (const Case& c : cases) {
        ModalScript script;
        Seen seen;
        Answer(script, seen, c.typed, "Save");
        ChosenFile chosen = ChooseSaveFile("export.key", "Mapfiles (*.key):*.key");
        EXPECT_TRUE(script.Done()) << script.Left();
        EXPECT_EQ(seen.proposed, "export.key");
        EXPECT_EQ(chosen.path, folder_ / c.file) << c.typed;
        EXPECT_EQ(chosen.Name(), c.file) << c.typed;
    }
    // This is still the text SetUp wrote, although old.key was chosen above as the file to save
    // to.
    EXPECT_EQ(testing::ReadFile(folder_ / "old.key"), "[MAPS]\n") << "choosing writes nothing";
}

TEST_F(FileChoosersTest, CancelGivesNoFile) {
    // A name is typed before Cancel is pressed, so the empty result shows that the typed text is
    // dropped, for opening and for saving.
    for (bool saving : {false, true}) {
        ModalScript script;
        Seen seen;
        Answer(script, seen, "maps.key", "Cancel");
        ChosenFile chosen = saving ? ChooseSaveFile("export.key", "Mapfiles (*.key):*.key")
                                   : ChooseOpenFile("Mapfiles (*.key):*.key");
        EXPECT_TRUE(script.Done()) << script.Left();
        EXPECT_TRUE(chosen.empty()) << saving;
        EXPECT_EQ(chosen.Name(), "");
    }
}

}  // namespace
}  // namespace zelta
