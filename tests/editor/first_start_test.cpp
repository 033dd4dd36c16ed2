// The editor's first start, driven as a user does on the offscreen platform:
// the offer answered through the accessibility interface or with Escape, and
// what each answer leaves in the configuration folder; and what the empty key
// list tells.
#include "editor/startup/first_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QTest>
#include <filesystem>
#include <string>

#include "editor/main_window/manual_location.h"
#include "platform/profile/profile.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/editor/user_actions.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ReadFile;

// What the open offer said, and the answer given to it.
struct Offer {
    std::string caption;
    std::string message;
    bool shown = false;
};

// Answers the next message box: button i through the accessibility
// interface, or Escape for 0.
[[nodiscard]] std::unique_ptr<QTimer> Answer(int i, Offer* offer) {
    return WhenModal([i, offer] {
        ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate);
        if (box == nullptr) return;
        offer->shown = true;
        offer->caption = box->Caption();
        offer->message = box->ItemText(kMessageTextId);
        if (i == 0) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            Press(box->ItemWidget(kFirstButtonId - 1 + i));
        }
    });
}

class FirstStartTest : public ::testing::Test {
  protected:
    std::string ConfigFile() { return profile::ResolvePath("ZELTA.INI"); }
    bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    ScratchFolder folder_;
    std::string examples_ = FindExampleMaps(ExampleFolders());
};

TEST_F(FirstStartTest, EachAnswerLeavesItsFile) {
    ASSERT_FALSE(examples_.empty());
    struct Case {
        int button;  // 0: Escape
        bool written;
        bool copy_of_examples;
    } cases[] = {{1, true, true}, {2, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::filesystem::remove_all(folder_ / "config");
        ASSERT_TRUE(IsFirstStart("ZELTA.INI"));
        Offer offer;
        auto answer = Answer(c.button, &offer);
        EXPECT_TRUE(RunFirstStart("ZELTA.INI", examples_));
        EXPECT_TRUE(offer.shown);
        EXPECT_EQ(offer.caption, kFirstStartCaption);
        EXPECT_NE(offer.message.find(ConfigFile()), std::string::npos) << offer.message;
        ASSERT_EQ(Exists(ConfigFile()), c.written);
        if (!c.written) continue;
        const std::string text = ReadFile(ConfigFile());
        if (c.copy_of_examples) {
            EXPECT_EQ(text, ReadFile(examples_)) << "byte for byte";
        } else {
            EXPECT_EQ(text, "[ZELTA]\nShowWindow=1\n");
        }
        // Private to the user, as the editor's writes make the folder.
        struct stat info {};
        ASSERT_EQ(stat(std::filesystem::path(ConfigFile()).parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // Now there is a file: no first start, no offer.
        Offer again;
        auto no_answer = Answer(0, &again);
        EXPECT_FALSE(RunFirstStart("ZELTA.INI", examples_));
        QCoreApplication::processEvents();
        EXPECT_FALSE(again.shown);
    }
}

TEST_F(FirstStartTest, WithoutTheExamplesOnlyTheEmptyFileIsOffered) {
    Offer offer;
    auto answer = Answer(1, &offer);
    EXPECT_TRUE(RunFirstStart("ZELTA.INI", ""));
    EXPECT_NE(offer.message.find("not found"), std::string::npos) << offer.message;
    EXPECT_EQ(ReadFile(ConfigFile()), "[ZELTA]\nShowWindow=1\n");
}

TEST_F(FirstStartTest, AFileMadeMeanwhileIsKept) {
    profile::WritePrivateProfileString("ZELTA", "TitleWhenOff", "Mine", "ZELTA.INI");
    const std::string before = ReadFile(ConfigFile());
    std::string error;
    EXPECT_TRUE(WriteFirstStart("ZELTA.INI", FirstStartChoice::kExampleMaps, examples_, &error));
    EXPECT_EQ(ReadFile(ConfigFile()), before);
}

TEST_F(FirstStartTest, AFileThatCannotBeReadIsNoFirstStart) {
    std::filesystem::create_directories(ConfigFile());
    EXPECT_FALSE(IsFirstStart("ZELTA.INI"));
}

// The empty key list's hint, read as a screen reader reads it.
class KeyListHintTest : public MainWindowTest {
  protected:
    std::string Hint() {
        for (QLabel* label : List(main_ids::kKeyList).findChildren<QLabel*>()) {
            if (label->isVisibleTo(window_.get())) return label->text().toStdString();
        }
        return "(none)";
    }
};

TEST_F(KeyListHintTest, SaysHowToBegin) {
    struct Case {
        const char* config;
        const char* says;  // nullptr: no hint
    } cases[] = {
        {"[ZELTA]\nShowWindow=1\n", "Maptool, New Map"},
        {"[MAPS]\nWork=\n[ZELTA]\nSelected=1\n", "press a key in the Key field"},
        {"[MAPS]\nWork=\n[ZELTA]\nSelected=0\n", "pick one in the Maps list"},
        {"[MAPS]\nWork=\n[Work]\n30_N=x\n[ZELTA]\nSelected=1\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        Open(c.config);
        window_->ShowWindow(ui::kSwShowNormal);
        window_->RefreshView(ViewPart::kAll);
        if (c.says == nullptr) {
            EXPECT_EQ(Hint(), "(none)");
        } else {
            EXPECT_NE(Hint().find(c.says), std::string::npos) << Hint();
        }
        window_.reset();
    }
}

}  // namespace
}  // namespace zelta::app::testing
