// The 3-D look as the user sees it, by the pixels of real windows: text stands
// out from its field in light and dark palettes alike, the modifier boxes show
// while unchecked, and staying on top changes no control's face.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor/dialogs/message_box.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/push_button.h"
#include "platform/ui/testing/qt_environment.h"
#include "platform/ui/window_ops.h"
#include "resources/templates.h"
#include "tests/dialogs/box_driver.h"
#include "tests/editor/main_window_fixture.h"

namespace zelta::app::testing {
namespace {

QString Module() {
    const char* binary_dir = std::getenv("ZELTA_BINARY_DIR");
    return QString::fromStdString(std::string(binary_dir ? binary_dir : ZELTA_BINARY_DIR_DEFAULT) +
                                  "/bin/libzeltactl3d.so");
}

// A dark scheme as desktop themes give it (the colours of a common dark
// qt6ct scheme).
QPalette DarkPalette() {
    QPalette palette;
    const QColor window(0x31, 0x36, 0x3b), base(0x23, 0x26, 0x29), text(0xef, 0xf0, 0xf1);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
        // The bevel roles fall in brightness from Light to Shadow, with the button face 0x31363b
        // between Midlight and Mid, so that both the light and the dark edge differ from the face.
        palette.setColor(group, QPalette::Light, QColor(0x4f, 0x55, 0x5b));
        palette.setColor(group, QPalette::Midlight, QColor(0x40, 0x45, 0x4a));
        palette.setColor(group, QPalette::Mid, QColor(0x25, 0x28, 0x2b));
        palette.setColor(group, QPalette::Dark, QColor(0x1b, 0x1e, 0x20));
        palette.setColor(group, QPalette::Shadow, QColor(0x0e, 0x10, 0x11));
        palette.setColor(group, QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    return palette;
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye sees it. The weights add up to 1, so black gives 0 and white 1.
double Luminance(QRgb rgb) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// The contrast ratio of two colours, 1 (same) to 21 (black on white).
double Contrast(QRgb a, QRgb b) {
    // The order of the two colours does not matter, since the lighter one is put on top. White on
    // black gives 1.05 / 0.05 = 21; the 0.05 also keeps the divisor from being zero.
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour of an image: the field's background.
QRgb Background(const QImage& image) {
    std::map<QRgb, int> counts;
    // The alpha byte is set in each pixel, so that equal colours count as one whatever that byte
    // holds.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    // The image must have pixels: without them counts is empty and there is no element to read the
    // colour from.
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

// The highest contrast of any pixel inside the image's frame (inset pixels
// off every edge) against background.
double StrongestContrast(const QImage& image, QRgb background, int inset) {
    // 1 is the ratio of equal colours and so the lowest there can be; an image no larger than
    // twice the inset also gives it.
    double best = 1;
    for (int y = inset; y < image.height() - inset; ++y)
        for (int x = inset; x < image.width() - inset; ++x)
            best = std::max(best, Contrast(image.pixel(x, y), background));
    return best;
}

// What the user sees of a widget: its part of the window.
QImage Shot(QWidget* widget) {
    QWidget* window = widget->window();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// Gives up after 1500 rounds that each sleep 20 ms, so after 30 seconds or more. The check is
// asked once more at the end, which makes the last round count too.
template <typename Check>
bool ServeUntil(Check check) {
    for (int i = 0; i < 1500 && !check(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
}

struct Theme {
    const char* name;
    bool dark;
};
constexpr Theme kThemes[] = {{"light", false}, {"dark", true}};

// Draws real windows in the Fusion style with a known palette, so expected colours can be read
// from the palette and do not hang on the desktop's settings.
class Look3DRenderTest : public MainWindowTest {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty())
            GTEST_SKIP() << ui::testing::EnvironmentError();
        MainWindowTest::SetUp();
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    }
    void TearDown() override {
        window_.reset();
        if (look_3d_) look_3d_->Unregister(qApp);
        look_3d_.reset();
        // The palette belongs to the application and would otherwise stay dark for the tests that
        // follow.
        QApplication::setPalette(QApplication::style()->standardPalette());
        MainWindowTest::TearDown();
    }

    // The main window on a small map, in the theme, with the 3-D look or not.
    void OpenIn(const Theme& theme, bool with_3d) {
        // The old window and look go before the palette changes; the new ones are then made with
        // the theme's colours already in place.
        window_.reset();
        if (look_3d_) look_3d_->Unregister(qApp);
        look_3d_.reset();
        QApplication::setPalette(theme.dark ? DarkPalette()
                                            : QApplication::style()->standardPalette());
        look_3d_ = std::make_unique<Look3D>(with_3d, Module());
        if (with_3d) {
            ASSERT_TRUE(look_3d_->Register(qApp));
            look_3d_->AutoSubclass(qApp);
        }
        WriteFile(file_,
                  "[MAPS]\nWork=\n[Work]\n30_N=alpha\n[Selectors]\n59_N=Work\n"
                  "[ZELTA]\nSelected=1\n");
        window_ = std::make_unique<MainWindow>(file_, std::nullopt, *look_3d_);
        window_->Create();
        // The key field, the text edit and the picker need content, since an empty field has no
        // text to measure.
        window_->SetItemText(main_ids::kKeyField, "Enter");
        window_->SetItemText(main_ids::kTextEdit, "typed");
        window_->Combo(main_ids::kCharacterPicker)->SetCurSel(32);  // "A"
        window_->ShowWindow(ui::kSwShowNormal);
        ASSERT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }));
    }

    std::unique_ptr<Look3D> look_3d_;
};

TEST_F(Look3DRenderTest, TextStandsOutFromItsField) {
    const int controls[] = {main_ids::kMapList,       main_ids::kKeyList,
                            main_ids::kTextList,      main_ids::kKeyField,
                            main_ids::kTextEdit,      main_ids::kCharacterPicker,
                            main_ids::kSelectorLabel, main_ids::kMapTool};
    for (const Theme& theme : kThemes) {
        for (bool with_3d : {true, false}) {
            OpenIn(theme, with_3d);
            // Help is not among the controls measured, so none of them is judged with its focus
            // mark on.
            window_->FocusItem(main_ids::kHelp);
            QCoreApplication::processEvents();
            for (int id : controls) {
                const QImage image = Shot(window_->ItemWidget(id));
                // Three pixels off each side leave out the 2 px edge of the 3-D look, whose
                // contrast could otherwise pass for that of the text.
                EXPECT_GE(StrongestContrast(image, Background(image), 3), 4.0)
                    << theme.name << (with_3d ? " 3-D" : " plain") << " control " << id;
            }
        }
    }
}

TEST_F(Look3DRenderTest, ModifierBoxesShowUnchecked) {
    for (const Theme& theme : kThemes) {
        OpenIn(theme, true);
        // The commonest colour of the whole window is its face, the surface the boxes stand on.
        const QRgb face = Background(Shot(window_.get()));
        for (int id : {main_ids::kShiftBox, main_ids::kCtrlBox, main_ids::kAltBox}) {
            ASSERT_EQ(window_->Check(id)->GetCheck(), ui::kUnchecked);
            // Inset 0, as here the edge itself may be what is seen of the box; 1.2 asks for a
            // visible difference and not for the contrast of readable text.
            EXPECT_GE(StrongestContrast(Shot(window_->ItemWidget(id)), face, 0), 1.2)
                << theme.name << " box " << id << " is not to be seen";
        }
    }
}

// The edges of the 3-D look, by their pixels: on each side of a control the
// two rings of its 2 px edge (one ring of a group box's frame) at the
// middle of the side, and the colour just inside, all from the palette.
enum class Edge { kRaised, kSunken, kFocused, kFrame };

struct EdgeCase {
    const char* name;
    int control;
    int focus;  // the control that has the focus meanwhile
    bool pressed;
    Edge edge;
    QPalette::ColorRole inside;
};

// Fields are filled with Base and buttons with Button, while a group box shows the window's colour
// inside. Cases that want no focus mark give the focus to Help.
constexpr EdgeCase kEdgeCases[] = {
    {"raised button", main_ids::kMapTool, main_ids::kHelp, false, Edge::kRaised, QPalette::Button},
    {"pressed button", main_ids::kMapTool, main_ids::kHelp, true, Edge::kSunken, QPalette::Button},
    {"focused button", main_ids::kMapTool, main_ids::kMapTool, false, Edge::kFocused,
     QPalette::Button},
    {"sunken edit", main_ids::kTextEdit, main_ids::kHelp, false, Edge::kSunken, QPalette::Base},
    {"focused edit", main_ids::kTextEdit, main_ids::kTextEdit, false, Edge::kFocused,
     QPalette::Base},
    {"sunken list", main_ids::kMapList, main_ids::kHelp, false, Edge::kSunken, QPalette::Base},
    {"focused list", main_ids::kMapList, main_ids::kMapList, false, Edge::kFocused, QPalette::Base},
    {"sunken combo box", main_ids::kCharacterPicker, main_ids::kHelp, false, Edge::kSunken,
     QPalette::Base},
    {"group box frame", main_ids::kKeyGroup, main_ids::kHelp, false, Edge::kFrame,
     QPalette::Window},
};

// Where the rings are looked at: top, left, bottom, right (outer ring, then
// inner), then inside. A group box's title sits on its top line.
std::vector<QPoint> EdgePoints(const QSize& size, Edge edge) {
    const int w = size.width(), h = size.height();
    // On a control of 100 by 20 these are (0,10) and (1,10) on the left, (50,19) and (50,18) at
    // the bottom, (99,10) and (98,10) on the right, and (97,17) inside the corner.
    std::vector<QPoint> points = {{0, h / 2},     {1, h / 2},     {w / 2, h - 1}, {w / 2, h - 2},
                                  {w - 1, h / 2}, {w - 2, h / 2}, {w - 3, h - 3}};
    // The two top points go in front, so the list has nine entries, or seven for a frame, in the
    // order ExpectedEdge returns its colours.
    if (edge != Edge::kFrame) points.insert(points.begin(), {{w / 2, 0}, {w / 2, 1}});
    return points;
}

std::string Name(QRgb rgb) {
    return QColor(rgb).name().toStdString();
}

std::vector<std::string> SeenEdge(const QImage& image, Edge edge) {
    std::vector<std::string> seen;
    for (const QPoint& point : EdgePoints(image.size(), edge))
        seen.push_back(Name(image.pixel(point)));
    return seen;
}

std::vector<std::string> ExpectedEdge(const EdgeCase& c, const QPalette& palette) {
    const auto colour = [&palette](QPalette::ColorRole role) {
        // The active colours, because OpenIn waits until the window is active.
        return Name(palette.color(QPalette::Active, role).rgb());
    };
    const std::string light = colour(QPalette::Light), dark = colour(QPalette::Dark),
                      highlight = colour(QPalette::Highlight), inside = colour(c.inside);
    // Light falls from the top left: a raised edge is light there and dark at the bottom right, a
    // sunken one the other way round. Each side gives its outer and inner ring, and the last entry
    // is the inside.
    switch (c.edge) {
        case Edge::kRaised:
            return {light, light, light, light, dark, dark, dark, dark, inside};
        case Edge::kSunken:
            return {dark, dark, dark, dark, light, light, light, light, inside};
        case Edge::kFocused:
            return {highlight, highlight, highlight, highlight, highlight,
                    highlight, highlight, highlight, inside};
        case Edge::kFrame:
            // A frame is one line thick, so the second pixel of each pair already has the inside
            // colour.
            return {dark, inside, dark, inside, dark, inside, inside};
    }
    return {};
}

TEST_F(Look3DRenderTest, ControlsShowTheirEdges) {
    for (const Theme& theme : kThemes) {
        OpenIn(theme, true);
        for (const EdgeCase& c : kEdgeCases) {
            QWidget* control = window_->ItemWidget(c.control);
            window_->FocusItem(c.focus);
            // setDown shows the button pressed without a click, so its action does not run. It is
            // let up again right after the shot, before the next case.
            if (c.pressed) window_->Button(c.control)->setDown(true);
            QCoreApplication::processEvents();
            const QImage image = Shot(control);
            if (c.pressed) window_->Button(c.control)->setDown(false);
            // The expected colours come from the control's own palette, so one that has other
            // colours than the application is judged by its own.
            EXPECT_EQ(SeenEdge(image, c.edge), ExpectedEdge(c, control->palette()))
                << theme.name << " " << c.name;
        }
    }
}

// The faces and places of the controls, to compare two windows by.
std::vector<std::string> Faces(const ui::Dialog& window) {
    // Vertical place and height are left out, so two windows may differ in them and still compare
    // equal.
    std::vector<std::string> faces;
    for (const ui::Control* control : window.Controls()) {
        const QWidget* widget = control->Widget();
        const QFontInfo font(widget->font());
        faces.push_back(std::to_string(control->Id()) + " " + font.family().toStdString() + " " +
                        std::to_string(font.pixelSize()) + " " +
                        std::to_string(widget->geometry().x()) + "," +
                        std::to_string(widget->geometry().width()));
    }
    return faces;
}

TEST_F(Look3DRenderTest, OnTopChangesOnlyTheLayer) {
    for (bool with_3d : {true, false}) {
        OpenIn(kThemes[0], with_3d);
        // Taken before anything changes; both the switch while shown and the window opened on top
        // are held against it.
        const std::vector<std::string> normal = Faces(*window_);
        const QRect frame = window_->geometry();
        // The native window's flags are asked, not the widget's, since these are what the window
        // system is given.
        EXPECT_FALSE(window_->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        window_->SetTopmost(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window_->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(Faces(*window_), normal) << "switched on while shown";
        EXPECT_EQ(window_->geometry(), frame);
        window_->SetTopmost(false);
        EXPECT_FALSE(window_->windowHandle()->flags() & Qt::WindowStaysOnTopHint);

        // OnTop = 1 in the file: set before the window is first shown.
        WriteFile(file_,
                  "[MAPS]\nWork=\n[Work]\n30_N=alpha\n[Selectors]\n59_N=Work\n"
                  "[ZELTA]\nSelected=1\nOnTop=1\n");
        // The new window is made before the assignment destroys the old one. Both use the same
        // look, which stays registered, so the result can be compared with normal.
        window_ = std::make_unique<MainWindow>(file_, std::nullopt, *look_3d_);
        window_->Create();
        window_->SetItemText(main_ids::kKeyField, "Enter");
        window_->SetItemText(main_ids::kTextEdit, "typed");
        window_->Combo(main_ids::kCharacterPicker)->SetCurSel(32);
        window_->ShowWindow(ui::kSwShowNormal);
        ASSERT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }));
        EXPECT_TRUE(window_->Topmost());
        EXPECT_TRUE(window_->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(Faces(*window_), normal) << (with_3d ? "3-D" : "plain");
    }
}

// The fonts of every control of a dialog that the main window owns, and
// whether the message box's texts show whole.
std::vector<std::string> DialogFonts(MainWindow& owner, const char* name) {
    // The owner is passed as parent, because a style sheet set on the main window reaches a dialog
    // through that.
    ui::Dialog dialog(resources::Template(name), &owner);
    dialog.Create();
    dialog.show();
    // Fonts are read after showing, when style sheets have been applied; QFontInfo tells the font
    // really used, not the one asked for.
    QCoreApplication::processEvents();
    std::vector<std::string> fonts;
    for (ui::Control* control : dialog.Controls()) {
        QWidget* widget = control->Widget();
        fonts.push_back(std::to_string(control->Id()) + " " +
                        QFontInfo(widget->font()).family().toStdString() + " " +
                        std::to_string(QFontInfo(widget->font()).pixelSize()));
    }
    dialog.close();
    return fonts;
}

// The main window's style sheet of the 3-D look reaches the dialogs it owns;
// their controls keep the template's font all the same, so that texts fit
// as they do without the look (the Hide question, a label beside its field).
TEST_F(Look3DRenderTest, OwnedDialogsKeepTheTemplatesFont) {
    const char* const templates[] = {"DLG_MBOX", "SETTINGS", "MAPTOOL", "ASKNAME",
                                     "ASKLIST",  "ASKDEAD",  "DLG_FONT"};
    // Keyed by the look, false for plain and true for 3-D; filled in the loop and compared once
    // both are there.
    std::map<bool, std::vector<std::vector<std::string>>> fonts;
    std::map<bool, bool> hide_question_whole;
    for (bool with_3d : {false, true}) {
        OpenIn(kThemes[0], with_3d);
        for (const char* name : templates) fonts[with_3d].push_back(DialogFonts(*window_, name));
        ui::SetMainWindow(window_.get());
        // Has to be set up before ShowMessageBox, since the click that answers the box comes from
        // here.
        WhenOpen(kMessageBoxTemplate, [&hide_question_whole, with_3d](ui::Dialog* box) {
            ASSERT_NE(box, nullptr);
            QWidget* text = box->ItemWidget(kMessageTextId);
            // The text wrapped to the label's width needs no more height than the label has, so no
            // line is cut off.
            hide_question_whole[with_3d] = text->heightForWidth(text->width()) <= text->height();
            box->Button(kFirstButtonId)->click();
        });
        ShowMessageBox("Remember !",
                       "You are going to hide Mirla. From now on it will start automatically "
                       "hidden. \r\n\r\nTo make it visible again you will have to start it two "
                       "times in sequence.",
                       "OK,I try it later");
        // The next OpenIn destroys this window, so the pointer must not outlive the round.
        ui::SetMainWindow(nullptr);
    }
    for (std::size_t i = 0; i < std::size(templates); ++i)
        EXPECT_EQ(fonts[true][i], fonts[false][i]) << templates[i];
    // Had the box never opened, these entries would be created here as false and the test would
    // fail.
    EXPECT_TRUE(hide_question_whole[false]);
    EXPECT_TRUE(hide_question_whole[true]);
}

}  // namespace
}  // namespace zelta::app::testing
