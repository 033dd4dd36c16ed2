// The main window when its configuration file vanishes or is replaced while
// it runs, driven as a user does: the command asks first, naming the file,
// and nothing the window shows is lost.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "editor/commands/config_file.h"
#include "platform/ui/check_box.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/editor/user_actions.h"

namespace zelta::app::testing {
namespace {

namespace fs = std::filesystem;
using zelta::testing::ReadFile;

// Opens the main window on a file in a folder of its own, types an unsaved replacement for T, then
// deletes the folder or overwrites the file and presses Add. The press leads to a message box, so
// a BoxAnswer must exist beforehand to answer it from a timer. The tests then compare the box's
// caption and text, the bytes on disk and the map list for each answer.
constexpr std::uint8_t kScanT = 20;
constexpr std::uint16_t kVkT = 0x54;

constexpr const char* kConfig =
    "[MAPS]\nWork=\nPlay=\n"
    "[Selectors]\n59_N=Work\n"
    "[Work]\n30_N=alpha\n"
    "[Play]\n31_N=beta\n"
    "[ZELTA]\nMessageShowTime=0\nDoBeep=0\n";

// Answers the first message box that opens while it lives with button, and
// keeps its caption and text.
class BoxAnswer {
  public:
    // Press does not return while the box waits for an answer, so the answer has to come from a
    // timer that runs in the box's event loop. Caption and text stay empty if no box opened.
    explicit BoxAnswer(int button) {
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate);
            if (box == nullptr || answered_) return;
            // Set before the button is pressed, so that a tick arriving during the press cannot
            // answer a second time.
            answered_ = true;
            caption = box->Caption();
            text = box->ItemText(kMessageTextId);
            PressMessageBoxButton(button);
        });
        timer_.start(5);
    }
    std::string caption;
    std::string text;

  private:
    QTimer timer_;
    bool answered_ = false;
};

class VanishedFileTest : public MainWindowTest {
  protected:
    // Runs before SetUp, so file_ is in place when a test calls Open. The extra folder lets a test
    // delete everything around the file while folder_ itself stays.
    VanishedFileTest() {
        fs::create_directories(folder_ / "conf");
        file_ = folder_ / "conf/zelta.ini";
    }
    void OpenShown() {
        Open(kConfig, "Work");
        window_->ShowWindow(ui::kSwShowNormal);
        ui::SetActiveWindow(window_.get());
        QApplication::processEvents();
    }
    // Presses T into the key field and types text as its replacement.
    void EditT(const std::string& text) {
        Focus(window_->ItemWidget(main_ids::kKeyField));
        // Laid out as in Windows key messages: repeat count 1 in the low bits and the scan code
        // from bit 16, giving 0x00140001. The release sets the top two bits as well, giving
        // 0xC0140001.
        std::uint32_t data = 1u | (std::uint32_t{kScanT} << 16);
        KEYBOARDHOOK(0, kVkT, data);
        KEYBOARDHOOK(0, kVkT, data | 0xC0000000u);
        QApplication::processEvents();
        QWidget* field = window_->ItemWidget(main_ids::kTextEdit);
        Focus(field);
        ClearText(field);
        Type(field, text);
    }
    std::string Shown() const { return profile::ResolvePath(file_.c_str()); }
};

TEST_F(VanishedFileTest, AddAfterTheFolderWasDeletedOffersToWriteTheFileAnew) {
    OpenShown();
    EditT("hello");
    fs::remove_all(folder_ / "conf");
    BoxAnswer answer(1);  // Write anew
    Press(window_->ItemWidget(main_ids::kAdd));
    EXPECT_EQ(answer.caption, kFileGoneCaption);
    EXPECT_NE(answer.text.find(Shown()), std::string::npos) << answer.text;
    ASSERT_TRUE(fs::exists(file_));
    // The folder is gone, so all of this comes from what the program still held, with the pending
    // edit added to [Work] as 20_N, 20 being kScanT.
    EXPECT_EQ(ReadFile(file_),
              "[MAPS]\nWork=\nPlay=\n"
              "[Selectors]\n59_N=Work\n"
              "[Work]\n30_N=alpha\n20_N=hello\n"
              "[Play]\n31_N=beta\n"
              "[ZELTA]\nMessageShowTime=0\nDoBeep=0\n");
    EXPECT_EQ(MapList(), (std::vector<std::string>{"<off>", "Work", "Play"}));
}

TEST_F(VanishedFileTest, NotNowWritesNothing) {
    OpenShown();
    EditT("hello");
    fs::remove_all(folder_ / "conf");
    BoxAnswer answer(2);  // Not now
    Press(window_->ItemWidget(main_ids::kAdd));
    EXPECT_EQ(answer.caption, kFileGoneCaption);
    EXPECT_FALSE(fs::exists(folder_ / "conf"));
    EXPECT_EQ(MapList(), (std::vector<std::string>{"<off>", "Work", "Play"}));
}

TEST_F(VanishedFileTest, AFileReplacedByAnotherIsReloadedOnRequest) {
    OpenShown();
    EditT("hello");
    const std::string other = "[MAPS]\nOther=\n[Other]\n30_N=x\n";
    zelta::testing::WriteFile(file_, other);
    BoxAnswer answer(1);  // Reload
    Press(window_->ItemWidget(main_ids::kAdd));
    EXPECT_EQ(answer.caption, kFileChangedCaption);
    EXPECT_NE(answer.text.find(Shown()), std::string::npos) << answer.text;
    // Reloading must not carry the typed hello into the other file, whose bytes stay as they are.
    EXPECT_EQ(ReadFile(file_), other);
    EXPECT_EQ(MapList(), (std::vector<std::string>{"<off>", "Other"}));
}

}  // namespace
}  // namespace zelta::app::testing
