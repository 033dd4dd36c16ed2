// The offer to convert the file to UTF-8 as a user meets it, on a private X
// server: in a Windows-1252 file the user types "za" into the replacement
// text, pastes "żółć 😀" (Ctrl+V), answers the question, and presses Add.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/dialogs/convert_offer.h"
#include "platform/ui/testing/qt_environment.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/support/serve_until.h"
// Xlib last: its macros (None, Bool) clash with names in Qt's headers.
#include "tests/e2e_x11/physical_keyboard.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ReadFile;
using zelta::testing::ServeUntil;

// Every line but the ones the flow writes is ASCII, so that "unchanged"
// means byte for byte in both encodings.
constexpr const char* kConfig =
    "; my maps\r\n[MAPS]\r\nWork=\r\n[Work]\r\n31_N=beta\r\n[ZELTA]\r\nSelected=1\r\n";
constexpr const char* kPasted = "\u017C\u00F3\u0142\u0107 \U0001F600";
constexpr const char* kText = "za\u017C\u00F3\u0142\u0107 \U0001F600";
// The stored form: the space escaped.
constexpr const char* kStored = "30_N=za\u017C\u00F3\u0142\u0107\\s\U0001F600";

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Utf8OfferTest : public MainWindowTest {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty())
            GTEST_SKIP() << ui::testing::EnvironmentError();
        MainWindowTest::SetUp();
        keyboard_ = std::make_unique<e2e::PhysicalKeyboard>(std::getenv("DISPLAY"));
        ASSERT_TRUE(keyboard_->ready());
        Open(kConfig);
        window_->ShowWindow(ui::kSwShowNormal);
        ASSERT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }));
    }
    void TearDown() override {
        keyboard_.reset();
        MainWindowTest::TearDown();
    }

    void Chord(unsigned modifier, unsigned key) {
        keyboard_->Press(modifier);
        keyboard_->Tap(key);
        keyboard_->Release(modifier);
    }

    // Alt+K into the key field, then key A pressed as the keyboard backend
    // reports it; the captured key leads on to the replacement text.
    void ChooseKeyA() {
        Chord(KEY_LEFTALT, KEY_K);
        ASSERT_TRUE(ServeUntil([&] { return Field(main_ids::kKeyField)->hasFocus(); }));
        PressKey(30, 0x41);
        ASSERT_TRUE(ServeUntil([&] { return Field(main_ids::kTextEdit)->hasFocus(); }));
    }

    // Types "za", then pastes kPasted, and answers the question with button
    // answer; false when the question did not come and go.
    bool TypeAndPaste(int answer) {
        keyboard_->Tap(KEY_Z);
        keyboard_->Tap(KEY_A);
        if (!ServeUntil([&] { return Field(main_ids::kTextEdit)->text() == "za"; })) return false;
        QGuiApplication::clipboard()->setText(QString::fromUtf8(kPasted));
        return Paste(answer);
    }

    // Ctrl+V, and button answer pressed in the question that it asks.
    bool Paste(int answer) {
        caption_.clear();
        auto timer = AnswerWhenAsked(answer);
        Chord(KEY_LEFTCTRL, KEY_V);
        return ServeUntil(
            [&] { return !caption_.empty() && ui::FindDialog(kMessageBoxTemplate) == nullptr; });
    }

    // The question runs its own modal loop: it is answered from a timer in
    // it, with the keyboard (Tab to button i, then Space).
    std::unique_ptr<QTimer> AnswerWhenAsked(int i) {
        auto timer = std::make_unique<QTimer>();
        QTimer* ticking = timer.get();
        QObject::connect(ticking, &QTimer::timeout, [this, ticking, i] {
            ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate);
            if (box == nullptr || !box->isActiveWindow()) return;
            QWidget* button = box->ItemWidget(kFirstButtonId - 1 + i);
            if (QApplication::focusWidget() == nullptr) return;
            ticking->stop();
            for (int tabs = 0; tabs < 4 && !button->hasFocus(); ++tabs) {
                keyboard_->Tap(KEY_TAB);
                ServeUntil([&] { return button->hasFocus(); });
            }
            caption_ = box->Caption();
            keyboard_->Tap(KEY_SPACE);
        });
        timer->start(20);
        return timer;
    }

    QLineEdit* Field(int id) { return static_cast<QLineEdit*>(window_->ItemWidget(id)); }

    // Tab from the replacement text past the character picker to Add.
    void PressAdd() {
        keyboard_->Tap(KEY_TAB);
        keyboard_->Tap(KEY_TAB);
        ASSERT_TRUE(ServeUntil([&] { return window_->ItemWidget(main_ids::kAdd)->hasFocus(); }));
        keyboard_->Tap(KEY_SPACE);
    }

    std::unique_ptr<e2e::PhysicalKeyboard> keyboard_;
    std::string caption_;  // of the question answered last
};

TEST_F(Utf8OfferTest, YesConvertsTheFileAndAddWritesTheTextAsUtf8) {
    ChooseKeyA();
    ASSERT_TRUE(TypeAndPaste(1));
    EXPECT_EQ(caption_, kConvertCaption);
    ASSERT_TRUE(ServeUntil([&] { return Field(main_ids::kTextEdit)->text() == kText; }))
        << Field(main_ids::kTextEdit)->text().toStdString();
    EXPECT_EQ(ZeltaTextEncoding(), ZELTA_ENCODING_UTF8);
    PressAdd();
    ASSERT_TRUE(ServeUntil([&] { return ReadFile(file_).find("30_N=") != std::string::npos; }));

    // Every line of the file as it was, and two more: the mark and the key.
    std::vector<std::string> written = Lines(ReadFile(file_));
    std::vector<std::string> others;
    bool marked = false;
    bool stored = false;
    std::string section;
    for (const std::string& line : written) {
        if (line.starts_with("[")) section = line;
        if (line == "Encoding=UTF-8\r" && section == "[ZELTA]\r") {
            marked = true;
        } else if (line == std::string(kStored) + "\r" && section == "[Work]\r") {
            stored = true;
        } else {
            others.push_back(line);
        }
    }
    EXPECT_TRUE(marked) << ReadFile(file_);
    EXPECT_TRUE(stored) << ReadFile(file_);
    EXPECT_EQ(others, Lines(kConfig));
    // The key types the whole text now, the emoji too.
    EXPECT_EQ(List(main_ids::kTextList).Text(0), kText);
}

TEST_F(Utf8OfferTest, NoRefusesTheCharactersAndChangesNothing) {
    ChooseKeyA();
    ASSERT_TRUE(TypeAndPaste(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(Field(main_ids::kTextEdit)->text(), "za");
    EXPECT_EQ(ZeltaTextEncoding(), ZELTA_ENCODING_WINDOWS_1252);
    EXPECT_EQ(ReadFile(file_), kConfig);
    // The next attempt asks again.
    ASSERT_TRUE(Paste(2));
    EXPECT_EQ(Field(main_ids::kTextEdit)->text(), "za");
    EXPECT_EQ(ReadFile(file_), kConfig);
}

}  // namespace
}  // namespace zelta::app::testing
