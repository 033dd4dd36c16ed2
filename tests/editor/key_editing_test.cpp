// Editing keys in the main window as a user does it: pressing a key into the
// key field, choosing rows, typing and picking texts, and the four commands,
// on the simulated keyboard.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/fonts.h"
#include "resources/ids/ask_dead_ids.h"
#include "tests/dialogs/box_driver.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/editor/user_actions.h"

namespace zelta::app::testing {
namespace {

namespace askdead_ids = resources::askdead_ids;
using zelta::testing::ReadFile;
using zelta::testing::Value;
using Rows_ = std::vector<std::string>;

// Tests expect this from Value and Keys lookups when a key is absent from the file, which differs
// from a key present with an empty value (""). Tables store this same pointer, so comparing
// against it with == works.
constexpr const char* kMissing = "<missing>";

// Virtual keys and scan bytes of the keys the tests press.
struct Key {
    // The low seven bits are the scan code and 0x80 marks an extended key. Up is 72 | 0x80 = 200,
    // which Capture splits again and which CurrentScan() returns whole.
    std::uint8_t scan;
    std::uint16_t virtual_key;
};
// The scan numbers match the keys in the configuration text: kA has scan 30 and so reads and
// writes "30_N", kF1 has 59 and so "59_N".
constexpr Key kA{30, 0x41}, kS{31, 0x53}, kE{18, 0x45}, kT{20, 0x54}, kG{34, 0x47}, kF1{59, 0x70},
    kF2{60, 0x71}, kF3{61, 0x72}, kF5{63, 0x74}, kF6{64, 0x75}, kUp{72 | 0x80, 0x26},
    kCapsLock{58, 0x14};
constexpr std::uint8_t kVkShift = 0x10, kVkControl = 0x11, kVkCapital = 0x14;
// A held key shows in the high bit of its 16-bit state. The low bit is the toggle, so Caps Lock is
// switched on with 1 instead of this value.
constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);

// Work has A unshifted (30_N), S only with Shift (31_S) and E as a dead key leading to +acute with
// the default text '. The file writes a space as \s, so 31_S reads back as "two words". Play's
// unshifted S lets a test notice if the wrong map is consulted. Many expectations below quote
// these lines, so changing one means following it through the tests.
constexpr const char* kConfig =
    "[MAPS]\nWork=\nPlay=\n+acute=\n"
    "[Selectors]\n59_N=Work\n60_N=Play\n"
    "[Work]\n30_N=alpha\n31_S=two\\swords\n18_N=+acute,'\n"
    "[Play]\n31_N=beta\n"
    "[+acute]\n18_N=\xE9\n"
    "[ZELTA]\nMessageShowTime=0\nDoBeep=0\n";

// Acts on each dialog of a template that opens while it lives, once per
// dialog: buttons press with an animated click, so a dialog opens a moment
// after the press and is looked for until it does.
class WhenOpened {
  public:
    // The timer runs only while events are processed, so the action fires inside the nested loop
    // of the dialog that a press opens. Create the object before the press: a modal dialog with
    // nobody to answer it would block the test. The template name is kept as a pointer and must
    // outlive this object.
    WhenOpened(const char* template_name, std::function<void(ui::Dialog*)> action) {
        QObject::connect(&timer_, &QTimer::timeout, [this, template_name, action] {
            ui::Dialog* dialog = ui::FindDialog(template_name);
            // FindDialog is asked again at each tick, so an open dialog is found many times.
            // Remembering the last one makes the action run once for it, and the action is not
            // called with null.
            if (dialog == nullptr || dialog == last_) return;
            // Recorded before the action runs: an action that presses a button may process events,
            // and a nested tick would otherwise act on the same dialog again.
            last_ = dialog;
            ++count_;
            action(dialog);
        });
        timer_.start(5);
    }
    int count() const { return count_; }

  private:
    QTimer timer_;
    ui::Dialog* last_ = nullptr;
    int count_ = 0;
};

// Common ground for the tests below. A test opens the window, drives it through Capture, SetText
// and PressButton, then looks at the result from three sides: what the window shows, what file_
// contains, and what the library types for a key (TypedFor).
class KeyEditingTest : public MainWindowTest {
  protected:
    // Focus decides whether keys are captured, and focus changes take effect in an active window,
    // so the window is shown, activated and its pending events handled before a test begins.
    // Passing std::nullopt as start_map opens it with no current map.
    void OpenShown(const char* config, std::optional<std::string> start_map = "Work") {
        Open(config, std::move(start_map));
        window_->ShowWindow(ui::kSwShowNormal);
        ui::SetActiveWindow(window_.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        // Key states and the sink belong to the simulator and not to the window, so they would
        // carry over into the next test if they were left set.
        for (std::uint8_t vk : {kVkShift, kVkControl, kVkCapital}) ZeltaSimSetKeyState(vk, 0);
        ZeltaSimSetSink(nullptr, nullptr);
        MainWindowTest::TearDown();
    }

    QWidget* Widget(int id) { return window_->ItemWidget(id); }
    bool Checked(int id) { return window_->Check(id)->GetCheck() == ui::kChecked; }
    std::string Text() { return window_->ItemText(main_ids::kTextEdit); }
    std::string KeyField() { return window_->ItemText(main_ids::kKeyField); }
    // Reads the stored form from the file, with its escapes, so a check on it proves that a
    // command saved something and not merely that the window shows it.
    std::string Work(const char* key) { return Value(file_, "Work", key); }
    std::string Selector(const char* key) { return Value(file_, "Selectors", key); }

    // Presses key into the key field with the modifier keys given held (or
    // Caps Lock on); returns what the hook did with the key-down and the
    // key-up (-1 swallowed).
    std::pair<int, int> Capture(Key key, bool shift = false, bool ctrl = false,
                                bool caps_lock = false) {
        // Capture mode is on only while this field has the focus. Without this step the hook would
        // treat the key as ordinary typing.
        Focus(Widget(main_ids::kKeyField));
        ZeltaSimSetKeyState(kVkShift, shift ? kDown : 0);
        ZeltaSimSetKeyState(kVkControl, ctrl ? kDown : 0);
        ZeltaSimSetKeyState(kVkCapital, caps_lock ? 1 : 0);
        // Builds the key message data: repeat count 1 in the low word, the scan code from bit 16,
        // the extended flag in bit 24. For Up (200) that is 1 + (72 << 16) + (1 << 24) =
        // 0x01480001.
        std::uint32_t data = 1u | (std::uint32_t{key.scan & 0x7Fu} << 16) |
                             ((key.scan & 0x80u) != 0 ? 1u << 24 : 0u);
        int down = KEYBOARDHOOK(0, key.virtual_key, data);
        // The two top bits say that the key was down before and is now being released, which turns
        // the same data into a key-up.
        int up = KEYBOARDHOOK(0, key.virtual_key, data | 0xC0000000u);
        // The modifiers are up again before the posted notification is handled. The boxes must
        // therefore reflect the state at the time of the key press; reading the live state in the
        // notification would find no modifier.
        for (std::uint8_t vk : {kVkShift, kVkControl, kVkCapital}) ZeltaSimSetKeyState(vk, 0);
        QApplication::processEvents();  // the posted capture notification
        return {down, up};
    }
    void SetText(const std::string& text) {
        // Typing moves the focus out of the key field, which ends capture mode but keeps the
        // captured key current. The text arrives through the field's own input, so its length
        // limit applies as it does for a user.
        Focus(Widget(main_ids::kTextEdit));
        ClearText(Widget(main_ids::kTextEdit));
        Type(Widget(main_ids::kTextEdit), text);
    }
    void PressButton(int id) { Press(Widget(id)); }

    // What the library types for key pressed in another program.
    std::string TypedFor(Key key) {
        std::string typed;
        // The lambda captures nothing because the simulator takes a plain function pointer; the
        // string travels as the context. Only character events are collected, so an empty result
        // means that the key typed no text.
        ZeltaSimSetSink(
            [](void* context, int op, std::uint32_t value) {
                if (op == ZELTA_SIM_CHAR) static_cast<std::string*>(context)->push_back(value);
            },
            &typed);
        // Both modes are cleared explicitly, so the result does not depend on what the window or
        // an earlier step left set.
        SETDEMO(0);
        SETSILENT(0);
        PressKey(key.scan, key.virtual_key);
        // The sink still points at the local string, so it has to be removed before this function
        // returns.
        ZeltaSimSetSink(nullptr, nullptr);
        return typed;
    }
};

// --- Capture ---

TEST_F(KeyEditingTest, CaptureModeExactlyWhileTheKeyFieldHasTheFocus) {
    OpenShown(kConfig);
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_CAPTURE), 0);
    Focus(Widget(main_ids::kKeyField));
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_CAPTURE), 1);
    Focus(Widget(main_ids::kTextEdit));
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_CAPTURE), 0);
    Focus(Widget(main_ids::kKeyField));
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_CAPTURE), 1);
    // Switching to another program takes the focus from the field.
    QWidget other;
    // A second top-level window stands in for another program: activating it takes the focus away
    // without any other field of the main window receiving it.
    other.show();
    ui::SetActiveWindow(&other);
    QApplication::processEvents();
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_CAPTURE), 0);
}

TEST_F(KeyEditingTest, CapturedKeyShowsItsNameModifiersAndText) {
    OpenShown(kConfig);
    struct Case {
        const char* name;
        Key key;
        bool shift, ctrl, caps_lock;
        const char* key_field;
        // In the order Shift, Ctrl, Alt.
        bool boxes[3];
        const char* text;
        // True where the field shows notation instead of text to be typed, that is, for a selector
        // or a loaded dead key. An unassigned key keeps the text font.
        bool system_font;
    } cases[] = {
        {"plain", kA, false, false, false, "A", {false, false, false}, "alpha", false},
        {"shift, escaped space",
         kS,
         true,
         false,
         false,
         "S",
         {true, false, false},
         "two words",
         false},
        {"caps lock counts as shift",
         kS,
         false,
         false,
         true,
         "S",
         {true, false, false},
         "two words",
         false},
        {"ctrl, unassigned", kT, false, true, false, "T", {false, true, false}, "", false},
        {"extended key", kUp, false, false, false, "Up", {false, false, false}, "", false},
        {"selector", kF1, false, false, false, "F1", {false, false, false}, " Selector!", true},
        {"loaded dead key", kE, false, false, false, "E", {false, false, false}, "+acute,'", true},
        {"caps lock key itself",
         kCapsLock,
         false,
         false,
         false,
         "Caps Lock",
         {false, false, false},
         "",
         false},
    };
    // All cases share one window, so each capture must also clear what the last one left: the
    // Shift box ticked by the Caps Lock case has to be unticked in the Ctrl case that follows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [down, up] = Capture(c.key, c.shift, c.ctrl, c.caps_lock);
        EXPECT_EQ(down, -1) << "a captured key reaches no program";
        EXPECT_EQ(up, -1);
        // The 0x80 mark survives the trip through the message data: Up is sent as 72 plus the
        // extended flag and comes back as 200.
        EXPECT_EQ(window_->CurrentScan(), c.key.scan);
        EXPECT_EQ(KeyField(), c.key_field);
        EXPECT_EQ(Checked(main_ids::kShiftBox), c.boxes[0]);
        EXPECT_EQ(Checked(main_ids::kCtrlBox), c.boxes[1]);
        EXPECT_EQ(Checked(main_ids::kAltBox), c.boxes[2]);
        EXPECT_EQ(Text(), c.text);
        QFont font = window_->ItemFont(main_ids::kTextEdit);
        EXPECT_EQ(font == ui::SystemFont(), c.system_font);
        if (!c.system_font) {
            // QFontInfo reports the family really used for drawing, whereas QFont::family() would
            // only repeat the one requested.
            EXPECT_EQ(QFontInfo(font).family(), "Liberation Serif");
        }
    }
}

TEST_F(KeyEditingTest, KeysTypedIntoTheKeyFieldDoNotChangeIt) {
    OpenShown(kConfig);
    Capture(kA);
    Type(Widget(main_ids::kKeyField), "zz");
    // QTest delivers this key to the widget as a Qt event, unlike Capture, which calls the hook
    // directly. The field itself has to leave its content alone.
    QTest::keyClick(Widget(main_ids::kKeyField), Qt::Key_Backspace);
    EXPECT_EQ(KeyField(), "A");
}

// A screen reader learns how the read-only field is used, reads the key in
// it, and hears its shortcut as the key binding of its focus action.
TEST_F(KeyEditingTest, TheKeyFieldDescribesItsUseToScreenReaders) {
    OpenShown(kConfig);
    Capture(kF5);
    QAccessibleInterface* field =
        QAccessible::queryAccessibleInterface(Widget(main_ids::kKeyField));
    ASSERT_NE(field, nullptr);
    // The role stays that of a text field; it is the state flags checked below that tell a reader
    // the content cannot be edited.
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name).toStdString(), "Key");
    EXPECT_EQ(field->text(QAccessible::Description).toStdString(),
              "Press a key to choose it; Alt+K");
    EXPECT_EQ(field->text(QAccessible::Value).toStdString(), "F5");
    EXPECT_TRUE(field->state().readOnly);
    EXPECT_FALSE(field->state().editable);
    EXPECT_TRUE(field->state().focusable);

    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 2);
    EXPECT_EQ(text->text(0, 2).toStdString(), "F5");
    // Out-parameters the interface demands; only the returned text is checked.
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end).toStdString(), "F5");
    EXPECT_EQ(text->textAtOffset(0, QAccessible::CharBoundary, &start, &end).toStdString(), "F");
    // Each character's box is where the field paints it, left to right
    // (QLineEdit finds a point's offset by its last paint).
    Widget(main_ids::kKeyField)->repaint();
    for (int i = 0; i < 2; ++i) {
        const QRect box = text->characterRect(i);
        EXPECT_TRUE(field->rect().contains(box)) << i;
        // The point lies a quarter into the character because a line edit maps a position to the
        // nearest gap between characters. In a box 8 wide starting at 10, x = 12 is nearest to the
        // left edge and gives i, while a point past the middle would give i + 1.
        EXPECT_EQ(text->offsetAtPoint(QPoint(box.left() + box.width() / 4, box.center().y())), i)
            << i;
    }

    QAccessibleActionInterface* actions = field->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QString focus = QAccessibleActionInterface::setFocusAction();
    ASSERT_TRUE(actions->actionNames().contains(focus));
    EXPECT_EQ(actions->keyBindingsForAction(focus), QStringList{"Alt+K"});
}

TEST_F(KeyEditingTest, ModifierBoxesRefreshTheCurrentKey) {
    OpenShown(kConfig);
    Capture(kS);
    // Work has only the shifted entry 31_S, so plain S is empty. Play's 31_N=beta must not show up
    // here.
    EXPECT_EQ(Text(), "");
    Click(Widget(main_ids::kShiftBox));
    EXPECT_EQ(Text(), "two words");
    Click(Widget(main_ids::kShiftBox));
    EXPECT_EQ(Text(), "");
}

// --- The key lists as one table ---

TEST_F(KeyEditingTest, ChoosingARowInEitherListSelectsTheKey) {
    OpenShown(kConfig);
    ui::ListBox& keys = List(main_ids::kKeyList);
    ui::ListBox& texts = List(main_ids::kTextList);
    // Rows are ordered by key name. After the name comes a tab and the modifier, "(S)" for Shift;
    // dead keys and selectors add a second tab and their content in this list. The row numbers in
    // the table below rely on this order.
    ASSERT_EQ(Rows(keys),
              (Rows_{"A\t", "E\t\t+acute,'", "F1\t\t\xBB [Work]", "F2\t\t\xBB [Play]", "S\t(S)"}));
    struct Case {
        ui::ListBox* clicked;
        int row;
        const char* key_field;
        bool shift;
        const char* text;
    } cases[] = {
        {&texts, 4, "S", true, "two words"},
        {&keys, 0, "A", false, "alpha"},
        {&texts, 3, "F2", false, " Selector!"},
        {&keys, 1, "E", false, "+acute,'"},
    };
    // The clicks alternate between the lists, so each one has to drive the other. Going from row 4
    // to row 0 also has to untick Shift again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ClickRow(c.clicked, c.row);
        EXPECT_EQ(keys.CurSel(), c.row);
        EXPECT_EQ(texts.CurSel(), c.row);
        EXPECT_EQ(KeyField(), c.key_field);
        EXPECT_EQ(Checked(main_ids::kShiftBox), c.shift);
        EXPECT_EQ(Text(), c.text);
    }
    // Arrow keys move both.
    Focus(&keys);
    // The last case left row 1 selected, so one Down lands on row 2, which is F1.
    QTest::keyClick(&keys, Qt::Key_Down);
    EXPECT_EQ(keys.CurSel(), 2);
    EXPECT_EQ(texts.CurSel(), 2);
    EXPECT_EQ(KeyField(), "F1");
}

// More keys than the lists show: the wheel, the keyboard and a refill keep
// every text beside its key.
TEST_F(KeyEditingTest, ListsScrollAsOneTable) {
    std::string config = "[MAPS]\nLong=\nShort=\n[Long]\n";
    // Ten rows, text16 to text25, are enough to overflow the visible part of the lists; with
    // fewer, nothing would scroll and the alignment checks would prove nothing.
    for (int scan = 16; scan <= 25; ++scan) {  // Q to P
        config += std::to_string(scan) + "_N=text" + std::to_string(scan) + "\n";
    }
    config += "[Short]\n30_N=only\n";
    OpenShown(config.c_str(), "Long");
    ui::ListBox& keys = List(main_ids::kKeyList);
    ui::ListBox& texts = List(main_ids::kTextList);
    ASSERT_EQ(keys.Count(), 10);
    // Compares the first visible rows: the lists are aligned when both start at the same index.
    auto aligned = [&] { return keys.TopIndex() == texts.TopIndex(); };

    Wheel(&texts, 2);
    QApplication::processEvents();
    EXPECT_GT(texts.TopIndex(), 0) << "the wheel scrolls";
    EXPECT_TRUE(aligned()) << keys.TopIndex() << " " << texts.TopIndex();
    Wheel(&keys, -1);
    QApplication::processEvents();
    EXPECT_TRUE(aligned()) << keys.TopIndex() << " " << texts.TopIndex();

    Focus(&keys);
    // Ten presses on ten rows reach the end from any starting row, since the selection stops at
    // the last one, index 9.
    for (int i = 0; i < 10; ++i) QTest::keyClick(&keys, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(keys.CurSel(), 9);
    EXPECT_EQ(texts.CurSel(), 9);
    EXPECT_GT(keys.TopIndex(), 0);
    EXPECT_TRUE(aligned());
    EXPECT_EQ(Text(), "text21");  // Y, the last in name order

    // Scrolled away, then another map: both lists start at the top.
    Wheel(&texts, 3);
    QApplication::processEvents();
    // Index 0 is the "<off>" row, so Long is 1 and Short is 2.
    List(main_ids::kMapList).SetCurSel(2);  // Short
    // Setting the selection from code sends no notification, as with a native list box, so the
    // change a user would cause is reported by hand.
    window_->Notify(main_ids::kMapList, ui::kLbnSelChange);
    QApplication::processEvents();
    EXPECT_EQ(keys.TopIndex(), 0);
    EXPECT_EQ(texts.TopIndex(), 0);
    EXPECT_EQ(Rows(texts), (Rows_{"only"}));
}

// --- The character picker ---

TEST_F(KeyEditingTest, PickerInsertsAtTheCaret) {
    OpenShown(kConfig);
    SetText("ac");
    QTest::keyClick(Widget(main_ids::kTextEdit), Qt::Key_Left);  // caret between a and c
    ui::ComboBox* picker = window_->Combo(main_ids::kCharacterPicker);
    // The entries start at character 33, so 'a' (97) is index 97 - 33 = 64 and one Down gives 'b'.
    // Selecting from code inserts nothing; otherwise the text below would hold a second "a".
    picker->SetCurSel('a' - 33);
    Focus(picker);
    QTest::keyClick(picker, Qt::Key_Down);  // 'b'
    EXPECT_EQ(Text(), "abc");
    // The caret now stands behind the inserted 'b', so the next character goes between 'b' and
    // 'c'. Character 255 sits at index 222.
    QTest::keyClick(picker, Qt::Key_End);  // the last entry, 255
    // The literal is split because 'c' is a hexadecimal digit: written in one piece, it would be
    // read as part of the \xFF escape.
    EXPECT_EQ(Text(),
              "ab\xFF"
              "c");
}

// --- Add ---

TEST_F(KeyEditingTest, AddChangeAndDelete) {
    OpenShown(kConfig);
    // The steps build on one window and one file, so their order counts: the fourth deletes the A
    // that the second has changed, and the last overwrites the T that the first has added.
    struct Step {
        const char* name;
        Key key;
        std::string text;
        const char* key_code;
        // Null marks the step whose text gets cut at the field's limit; it is checked separately
        // and has no typed value either.
        const char* stored;  // kMissing: deleted
        const char* typed;   // by the key in another program
    } steps[] = {
        {"new key", kT, "hello world", "20_N", "hello\\sworld", "hello world"},
        {"change", kA, "omega", "30_N", "omega", "omega"},
        {"backslash", kG, "a\\b", "34_N", "a\\\\b", "a\\b"},
        {"empty text deletes", kA, "", "30_N", kMissing, "\x01"},  // passes: typed nothing
        {"79 characters are taken", kT, std::string(70, 'x') + "123456789ABCDEF", "20_N", nullptr,
         nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Capture(step.key);
        SetText(step.text);
        PressButton(main_ids::kAdd);
        if (step.stored == nullptr) {
            // 70 + 15 = 85 characters are typed and the field takes 79, so 70 x's and the first
            // nine of the other characters remain. The same cut text must reach both the file and
            // the library.
            std::string expected = std::string(70, 'x') + "123456789";
            EXPECT_EQ(Work(step.key_code), expected);
            EXPECT_EQ(TypedFor(step.key), expected);
            continue;
        }
        EXPECT_EQ(Work(step.key_code), step.stored);
        // "\x01" is only a marker in the table for a key that types nothing.
        if (std::string(step.typed) == "\x01") {
            EXPECT_EQ(TypedFor(step.key), "");
        } else {
            EXPECT_EQ(TypedFor(step.key), step.typed);
        }
        EXPECT_EQ(Text(), step.text) << "the text stays as typed";
        // The lists show the change at once.
        ui::ListBox& keys = List(main_ids::kKeyList);
        // A key captured without modifiers is listed as its name and a tab, for example "T\t". The
        // search starts at -1, which covers the list from its first row.
        std::string key_text = std::string(KeyField()) + "\t";
        int row = keys.FindExact(-1, key_text);
        // Compares pointers, which is sufficient because the table entry was set from kMissing
        // itself.
        if (step.stored == kMissing) {
            EXPECT_EQ(row, ui::kLbErr);
        } else {
            ASSERT_NE(row, ui::kLbErr);
            EXPECT_EQ(List(main_ids::kTextList).Text(row), step.text);
        }
    }
}

TEST_F(KeyEditingTest, TextWhoseStoredFormDoesNotFitIsRefused) {
    OpenShown(kConfig);
    const std::string before = ReadFile(file_);
    Capture(kA);
    // 79 characters, 3 of them spaces: 82 once escaped.
    SetText(std::string(38, 'x') + "   " + std::string(38, 'y'));
    std::string caption;
    // The message box keeps PressButton from returning until it is answered, so the answer is
    // prepared first and the caption is saved for checking afterwards.
    WhenOpened answer(kMessageBoxTemplate, [&](ui::Dialog* box) {
        ASSERT_NE(box, nullptr);
        caption = box->Caption();
        PressMessageBoxButton(1);
    });
    PressButton(main_ids::kAdd);
    EXPECT_EQ(caption, "Text too long");
    // A refusal must leave both sides as they were: the file byte for byte, and the library, which
    // still types the old text for A.
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_EQ(TypedFor(kA), "alpha");
}

TEST_F(KeyEditingTest, CommandsWithoutMapOrKeyDoNothing) {
    // Make Map Selector without a map is not in this table because it has an effect: it creates a
    // selector for "<off>", as the tests further down show.
    struct Case {
        const char* name;
        std::optional<std::string> start_map;
        // When false, the fresh window has no current key, so the typed text has nothing to be
        // assigned to.
        bool capture;
        int button;
    } cases[] = {
        {"Add, no map", std::nullopt, true, main_ids::kAdd},
        {"Kill, no map", std::nullopt, true, main_ids::kKill},
        {"Add, no key", "Work", false, main_ids::kAdd},
        {"Make Map Selector, no key", "Work", false, main_ids::kMakeSelector},
        {"Kill, no key", "Work", false, main_ids::kKill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenShown(kConfig, c.start_map);
        const std::string before = ReadFile(file_);
        if (c.capture) Capture(kT);
        SetText("text");
        bool dialog = false;
        // Should Kill open its dialog after all, Back closes it, so the test fails on the flag
        // instead of waiting for an answer.
        WhenOpened answer("ASKDEAD", [&](ui::Dialog* ask) {
            dialog = ask != nullptr;
            if (ask) ask->Notify(askdead_ids::kBack, ui::kBnClicked);
        });
        PressButton(c.button);
        QApplication::processEvents();
        EXPECT_FALSE(dialog);
        EXPECT_EQ(ReadFile(file_), before);
        // Closes this case's window before the next pass opens its own from the same starting
        // configuration.
        window_.reset();
    }
}

// --- Make Map Selector ---

TEST_F(KeyEditingTest, MakeMapSelector) {
    struct Case {
        const char* name;
        std::optional<std::string> start_map;
        Key key;
        // A map has at most one selector and a key selects at most one map. Giving F3 to Work
        // drops 59_N; giving F2 to Work drops 59_N and also takes 60_N from Play, leaving a single
        // line.
        Rows_ selectors;  // key=value after the command
        const char* label;
    } cases[] = {
        {"moves the map's hotkey", "Work", kF3, {"60_N=Play", "61_N=Work"}, "F3 "},
        {"steals another map's hotkey", "Work", kF2, {"60_N=Work"}, "F2 "},
        {"the same key again", "Work", kF1, {"59_N=Work", "60_N=Play"}, "F1 "},
        {"no map current", std::nullopt, kF5, {"59_N=Work", "60_N=Play", "63_N=<off>"}, "F5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenShown(kConfig, c.start_map);
        Capture(c.key);
        // The command ignores the text field: what is typed here must vanish from the window and
        // not reach the file.
        SetText("not stored");
        PressButton(main_ids::kMakeSelector);
        Rows_ selectors;
        for (const std::string& key : zelta::testing::Keys(file_, "Selectors")) {
            selectors.push_back(key + "=" + Selector(key.c_str()));
        }
        // Sorted because the order of the lines in the section is not what this test is about.
        std::sort(selectors.begin(), selectors.end());
        EXPECT_EQ(selectors, c.selectors);
        EXPECT_EQ(Text(), " Selector!");
        EXPECT_EQ(window_->ItemText(main_ids::kSelectorLabel), c.label);
        EXPECT_EQ(Value(file_, "Work", "61_N"), kMissing) << "the text is not stored";
        window_.reset();
    }
}

TEST_F(KeyEditingTest, SelectorForNoMapSelectsNoneAndReplacesTheLastOne) {
    OpenShown(kConfig, std::nullopt);
    Capture(kF5);
    PressButton(main_ids::kMakeSelector);
    Capture(kF6);
    PressButton(main_ids::kMakeSelector);
    // "<off>" obeys the rule of one selector per target too, so F6 displaces F5.
    EXPECT_EQ(Selector("63_N"), kMissing);
    EXPECT_EQ(Selector("64_N"), "<off>");
    SETDEMO(0);
    SETSILENT(0);
    // Work is selected first so that the 0 expected after F6 is a real change and not just the
    // state the library started in.
    PressKey(kF1.scan, kF1.virtual_key);
    EXPECT_EQ(GETSELECTED(), INDEXBYMAP("Work"));
    PressKey(kF6.scan, kF6.virtual_key);
    EXPECT_EQ(GETSELECTED(), 0);
}

// --- Remove ---

TEST_F(KeyEditingTest, RemoveTakesTheSelectorFirstThenTheAssignment) {
    // Scan 30 is both a selector for Play and an assignment in Work. The selector hides the
    // assignment, so it takes two removals to empty the key.
    OpenShown("[MAPS]\nWork=\nPlay=\n[Selectors]\n30_N=Play\n59_N=Work\n[Work]\n30_N=alpha\n");
    Capture(kA);
    EXPECT_EQ(Text(), " Selector!");
    PressButton(main_ids::kRemove);
    EXPECT_EQ(Selector("30_N"), kMissing);
    EXPECT_EQ(Work("30_N"), "alpha");
    EXPECT_EQ(Text(), "alpha");
    // The library must follow the file at once: with the selector gone, A types its text again
    // instead of switching maps.
    EXPECT_EQ(TypedFor(kA), "alpha");
    PressButton(main_ids::kRemove);
    EXPECT_EQ(Work("30_N"), kMissing);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(List(main_ids::kKeyList).Count(), 1) << "F1 is left";
    EXPECT_EQ(Selector("59_N"), "Work");
}

TEST_F(KeyEditingTest, RemoveWithoutAMapStillRemovesASelector) {
    OpenShown(kConfig, std::nullopt);
    Capture(kF2);
    PressButton(main_ids::kRemove);
    EXPECT_EQ(Selector("60_N"), kMissing);
    // With no current map the list holds selectors only, so F1 is all that remains.
    EXPECT_EQ(Rows(List(main_ids::kKeyList)), (Rows_{"F1\t\t\xBB [Work]"}));
}

// --- Kill ---

struct AskDeadRun {
    // Filled in while the dialog is open and checked after the command returns, when the dialog
    // can no longer be asked. The initial values tell a dialog that did not open from one that
    // did.
    bool opened = false;
    bool dialog_open = false;  // the main window's flag while it was open
    int silent = -1;
    std::string name, default_text;  // as offered
};

TEST_F(KeyEditingTest, KillMakesANewDeadKey) {
    OpenShown(kConfig);
    Capture(kG);
    AskDeadRun offered;
    WhenOpened answer("ASKDEAD", [&](ui::Dialog* ask) {
        ASSERT_NE(ask, nullptr);
        offered.opened = true;
        // Read from inside the dialog's event loop, since the flag has to be set now and cleared
        // once the command is over.
        offered.dialog_open = window_->DialogOpen();
        offered.silent = GETSTATUS(ZELTA_STATUS_SILENT);
        offered.name = ask->ItemText(askdead_ids::kMapName);
        offered.default_text = ask->ItemText(askdead_ids::kDefaultText);
        Focus(ask->ItemWidget(askdead_ids::kMapName));
        // The name is entered without the "+"; the command adds it, so the map is stored as
        // "+grave".
        Type(ask->ItemWidget(askdead_ids::kMapName), "grave");
        Type(ask->ItemWidget(askdead_ids::kDefaultText), "`");
        Press(ask->ItemWidget(askdead_ids::kOk));
    });
    PressButton(main_ids::kKill);
    ASSERT_TRUE(offered.opened);
    EXPECT_EQ(offered.name, "");
    EXPECT_EQ(offered.default_text, "");
    EXPECT_TRUE(offered.dialog_open);
    EXPECT_FALSE(window_->DialogOpen());
    // An empty value means that the map is listed; an unlisted one would give kMissing.
    EXPECT_EQ(Value(file_, "MAPS", "+grave"), "");
    EXPECT_EQ(Work("34_N"), "+grave,`");
    EXPECT_EQ(Text(), "+grave,`");
    EXPECT_EQ(window_->ItemFont(main_ids::kTextEdit), ui::SystemFont()) << "a loaded dead key";
    EXPECT_EQ(MapList(), (Rows_{"<off>", "Work", "Play", "+acute", "+grave"}));
    EXPECT_NE(INDEXBYMAP("+grave"), 0);
    // The new dead key types its default text before a key the map lacks.
    SETSILENT(0);
    SETDEMO(0);
    // The dead key types nothing by itself. It waits in the library across the two calls, and the
    // new map has no entry for A, so the default "`" comes out followed by Work's "alpha".
    EXPECT_EQ(TypedFor(kG), "");
    EXPECT_EQ(TypedFor(kA), "`alpha");
}

TEST_F(KeyEditingTest, KillOnAnExistingDeadKeyOffersItsParts) {
    struct Case {
        const char* name;
        std::string text;  // in the replacement text field
        const char* offered_name;
        const char* offered_default;
        // Null where nothing may be written because the offered name is empty.
        const char* stored;  // after OK without changes
    } cases[] = {
        {"name and default", "+acute,'", "acute", "'", "+acute,'"},
        {"no default", "+acute", "acute", "", "+acute"},
        {"default with a comma", "+acute,a,b", "acute", "a,b", "+acute,a,b"},
        {"name longer than a map name", "+abcdefghijklmnopqrs,x", "abcdefghijklmno", "x",
         "+abcdefghijklmno,x"},
        {"no dead key", "plain", "", "", nullptr},
    };
    // The first comma separates name and default, so "+acute,a,b" offers "acute" and "a,b", and
    // without a default no comma is written back. The long name has 19 letters after the "+" and
    // is cut to 15, both in the dialog and in the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenShown(kConfig);
        Capture(kE);
        // The dialog takes its values from this field and not from the stored assignment, which is
        // "+acute,'" at the start of every case.
        SetText(c.text);
        AskDeadRun offered;
        WhenOpened answer("ASKDEAD", [&](ui::Dialog* ask) {
            ASSERT_NE(ask, nullptr);
            offered.name = ask->ItemText(askdead_ids::kMapName);
            offered.default_text = ask->ItemText(askdead_ids::kDefaultText);
            Press(ask->ItemWidget(askdead_ids::kOk));
        });
        PressButton(main_ids::kKill);
        EXPECT_EQ(offered.name, c.offered_name);
        EXPECT_EQ(offered.default_text, c.offered_default);
        if (c.stored != nullptr) {
            EXPECT_EQ(Work("18_N"), c.stored);
            // Takes the part before the first comma. Without a comma, find returns npos and substr
            // yields the whole string, as for "+acute".
            std::string map = std::string(c.stored).substr(0, std::string(c.stored).find(','));
            EXPECT_EQ(Value(file_, "MAPS", map.c_str()), "");
            auto maps = zelta::testing::Keys(file_, "MAPS");
            // Confirming an existing dead key must not list its map a second time, while a new
            // name must be added once.
            EXPECT_EQ(std::count(maps.begin(), maps.end(), map), 1);
        } else {
            EXPECT_EQ(Work("18_N"), "+acute,'") << "an empty name changes nothing";
        }
        window_.reset();
    }
}

TEST_F(KeyEditingTest, KillThenBackWritesNothing) {
    OpenShown(kConfig);
    Capture(kE);
    const std::string before = ReadFile(file_);
    bool was_open = false;
    WhenOpened answer("ASKDEAD", [&](ui::Dialog* ask) {
        ASSERT_NE(ask, nullptr);
        was_open = window_->DialogOpen();
        // Changes the offered name first, so that Back has something to discard.
        Type(ask->ItemWidget(askdead_ids::kMapName), "other");
        Press(ask->ItemWidget(askdead_ids::kBack));
    });
    PressButton(main_ids::kKill);
    EXPECT_TRUE(was_open);
    EXPECT_FALSE(window_->DialogOpen());
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_EQ(Text(), "+acute,'");
}

TEST_F(KeyEditingTest, KillRefusesANameThatCannotBeAMap) {
    // Each name contains a character with a meaning in the stored form: "=" divides key and value,
    // "," divides name and default text, and brackets enclose a section name.
    for (const char* name : {"a=b", "a,b", "[x]"}) {
        SCOPED_TRACE(name);
        OpenShown(kConfig);
        Capture(kG);
        const std::string before = ReadFile(file_);
        // Two watchers are needed, both created before the press: the dialog and the message box
        // open one after the other within the same command.
        WhenOpened answer("ASKDEAD", [&](ui::Dialog* ask) {
            ASSERT_NE(ask, nullptr);
            Type(ask->ItemWidget(askdead_ids::kMapName), name);
            Press(ask->ItemWidget(askdead_ids::kOk));
        });
        std::string caption;
        // The message box opens after ASKDEAD has ended.
        WhenOpened box_answer(kMessageBoxTemplate, [&](ui::Dialog* box) {
            caption = box->Caption();
            PressMessageBoxButton(1);
        });
        PressButton(main_ids::kKill);
        EXPECT_EQ(caption, "Bad map name");
        EXPECT_EQ(ReadFile(file_), before);
        window_.reset();
    }
}

// --- A file that cannot be written ---

// Makes every write of this process fail as a full disk does, even as root.
class DiskFull {
  public:
    DiskFull() {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Exceeding the size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error the program can handle. This comes before
        // the limit is lowered, and the destructor undoes the two in reverse.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor may raise the
        // soft one again without privileges. A file can then not grow beyond 16 bytes, far less
        // than the configuration needs. The limit covers the whole process, so keep the object's
        // life short.
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

enum class Place { kDiskFull, kReadOnly, kFolderReplacedByAFile };

// Runs the same commands once for each Place. MakeUnwritable and Restore belong together: Restore
// has to follow even when MakeUnwritable returns false, because the modes have been changed by
// then.
class UnwritableFileTest : public KeyEditingTest, public ::testing::WithParamInterface<Place> {
  protected:
    // Makes the configuration file unwritable; false when this user cannot
    // be refused (root ignores modes).
    bool MakeUnwritable() {
        switch (GetParam()) {
            case Place::kDiskFull:
                full_.emplace();
                return true;
            case Place::kReadOnly:
                chmod(file_.c_str(), 0444);
                // The folder is closed as well, so the file cannot be replaced by creating or
                // renaming another one inside it.
                chmod(Folder().c_str(), 0555);
                // Asks whether the modes really bind this user. For root, access() succeeds
                // despite 0555, and the result is false.
                return access(Folder().c_str(), W_OK) != 0;
            case Place::kFolderReplacedByAFile:
                // With a plain file where the folder was, any path through it fails to resolve,
                // whoever the user is. The real folder waits unchanged under ".away".
                std::filesystem::rename(Folder(), Folder().string() + ".away");
                zelta::testing::WriteFile(Folder().string(), "not a folder");
                return true;
        }
        return false;
    }
    void Restore() {
        // Does nothing if no limit was set, so Restore can be called for every Place.
        full_.reset();
        if (GetParam() == Place::kFolderReplacedByAFile) {
            std::filesystem::remove(Folder());
            std::filesystem::rename(Folder().string() + ".away", Folder());
        }
        // Comes after the renaming, because only then do these paths lead to the real folder and
        // file again.
        chmod(Folder().c_str(), 0755);
        chmod(file_.c_str(), 0644);
    }
    std::filesystem::path Folder() const { return std::filesystem::path(file_).parent_path(); }

    // Holds the limit while it is in force. If a test ends early, destroying the fixture lifts it.
    std::optional<DiskFull> full_;
};

TEST_P(UnwritableFileTest, ShowsTheNoticeAndLosesNothing) {
    struct Command {
        const char* name;
        Key key;
        int button;
        // Null for the commands that do not open ASKDEAD, whose watcher then has nothing to act
        // on.
        const char* dead_name;  // answers ASKDEAD
    } commands[] = {
        {"Add", kA, main_ids::kAdd, nullptr},
        {"Make Map Selector", kF3, main_ids::kMakeSelector, nullptr},
        {"Remove a selector", kF2, main_ids::kRemove, nullptr},
        {"Remove an assignment", kA, main_ids::kRemove, nullptr},
        {"Kill", kG, main_ids::kKill, "grave"},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        OpenShown(kConfig);
        const std::string before = ReadFile(file_);
        // Taken together with the file's content while everything is still writable, as the state
        // to which a failed command must return.
        const Rows_ keys_before = Rows(List(main_ids::kKeyList));
        Capture(command.key);
        SetText("changed");
        int notices = 0;
        WhenOpened ask_answer("ASKDEAD", [&](ui::Dialog* ask) {
            Type(ask->ItemWidget(askdead_ids::kMapName), command.dead_name);
            Press(ask->ItemWidget(askdead_ids::kOk));
        });
        WhenOpened box_answer(kMessageBoxTemplate, [&](ui::Dialog* box) {
            // Only the expected notice is counted, but every message box is answered, so an
            // unexpected one shows up as a wrong count and does not block the test.
            if (box->Caption() == "File access problem") ++notices;
            PressMessageBoxButton(1);
        });
        if (!MakeUnwritable()) {
            // The skip leaves the test at once, so the modes are put back first.
            Restore();
            GTEST_SKIP() << "this user may write read-only files (root)";
        }
        PressButton(command.button);
        const bool folder_replaced = GetParam() == Place::kFolderReplacedByAFile;
        if (folder_replaced) {
            // Checked before Restore, which removes this file: the command must not have written
            // over what stands in the folder's place.
            EXPECT_EQ(ReadFile(Folder().string()), "not a folder");
        }
        // Needed before the checks, since the configuration cannot be read by its path while its
        // folder is moved away.
        Restore();
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(ReadFile(file_), before);
        if (!folder_replaced) {
            // The library reloaded the unchanged file; with the folder gone it
            // found nothing to reload.
            EXPECT_EQ(Rows(List(main_ids::kKeyList)), keys_before);
            // A failed command must not reach the library either: even after the attempts to
            // change or remove A, it types its old text.
            EXPECT_EQ(TypedFor(kA), "alpha");
        }
        window_.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableFileTest,
                         ::testing::Values(Place::kDiskFull, Place::kReadOnly,
                                           Place::kFolderReplacedByAFile),
                         [](const ::testing::TestParamInfo<Place>& info) {
                             // The returned string becomes the last part of the test's name, as in
                             // Places/UnwritableFileTest.ShowsTheNoticeAndLosesNothing/DiskFull.
                             // The names must be unique and made of letters and digits, so a new
                             // Place needs its own case here and must not fall into the default.
                             switch (info.param) {
                                 case Place::kDiskFull:
                                     return std::string("DiskFull");
                                 case Place::kReadOnly:
                                     return std::string("ReadOnly");
                                 default:
                                     return std::string("FolderReplacedByAFile");
                             }
                         });

}  // namespace
}  // namespace zelta::app::testing
