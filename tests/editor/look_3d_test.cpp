#include "editor/look_3d/look_3d.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cstdlib>
#include <new>
#include <string>

namespace zelta::app {
namespace {

QString BuiltFile(const char* relative) {
    const char* binary_dir = std::getenv("ZELTA_BINARY_DIR");
    return QString::fromStdString(std::string(binary_dir ? binary_dir : ZELTA_BINARY_DIR_DEFAULT) +
                                  "/" + relative);
}

QString Module() {
    return BuiltFile("bin/libzeltactl3d.so");
}

// The look replaces the application's style while it is given, without a
// style sheet, and puts the very same style back: nothing of the module is
// left once it is unloaded.
TEST(Look3DTest, GivesAndTakesTheLook) {
    QPointer<QStyle> original = QApplication::style();
    Look3D look(true, Module());
    ASSERT_TRUE(look.Register(qApp));
    EXPECT_TRUE(look.registered());
    EXPECT_FALSE(look.Register(qApp)) << "registers once";
    EXPECT_EQ(QApplication::style(), original.data()) << "registering alone changes nothing";
    look.AutoSubclass(qApp);
    QPointer<QStyle> given = QApplication::style();
    EXPECT_NE(given.data(), original.data());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    look.Unregister(qApp);
    EXPECT_FALSE(look.registered());
    EXPECT_EQ(QApplication::style(), original.data());
    EXPECT_TRUE(given.isNull()) << "the look outlives its module";
}

// Whether an edit's edge is the look's sunken one (dark top and left, both
// rings), as the user sees it.
bool LooksSunken(QLineEdit& edit) {
    const QImage image = edit.grab().toImage();
    const QRgb dark = edit.palette().color(QPalette::Active, QPalette::Dark).rgb();
    const int w = image.width(), h = image.height();
    for (const QPoint& point :
         {QPoint(w / 2, 0), QPoint(w / 2, 1), QPoint(0, h / 2), QPoint(1, h / 2)})
        if ((image.pixel(point) | 0xFF000000u) != (dark | 0xFF000000u)) return false;
    return true;
}

QLineEdit* EditIn(QWidget* window) {
    auto* edit = new QLineEdit(window);
    edit->setGeometry(4, 4, 80, 22);
    return edit;
}

// A window's kinds reach that window alone, and die with it: a new window
// built where a destroyed one stood gets nothing.
TEST(Look3DTest, GivesOneWindowItsKinds) {
    Look3D look(true, Module());
    ASSERT_TRUE(look.Register(qApp));
    QWidget other;
    QLineEdit* other_edit = EditIn(&other);
    alignas(QWidget) unsigned char place[sizeof(QWidget)];
    auto* given = new (place) QWidget;
    QLineEdit* given_edit = EditIn(given);
    look.SubclassDialog(given, 0x0004);  // edits
    EXPECT_TRUE(LooksSunken(*given_edit));
    EXPECT_FALSE(LooksSunken(*other_edit));
    given->~QWidget();
    auto* again = new (place) QWidget;
    EXPECT_FALSE(LooksSunken(*EditIn(again))) << "a destroyed window's kinds linger";
    again->~QWidget();
    look.Unregister(qApp);
}

// Cases that end the look without Unregister, or replace it before.
TEST(Look3DTest, EndsWithoutDanglingStyles) {
    {
        Look3D look(true, Module());
        ASSERT_TRUE(look.Register(qApp));
        look.AutoSubclass(qApp);
        QPointer<QStyle> given = QApplication::style();
        QApplication::setStyle(QStyleFactory::create("Fusion"));  // deletes the look
        EXPECT_TRUE(given.isNull());
        QPointer<QStyle> chosen = QApplication::style();
        look.Unregister(qApp);
        EXPECT_EQ(QApplication::style(), chosen.data()) << "the program's own choice stays";
    }
    QPointer<QStyle> original = QApplication::style();
    QPointer<QStyle> given;
    {
        Look3D look(true, Module());
        ASSERT_TRUE(look.Register(qApp));
        look.AutoSubclass(qApp);
        given = QApplication::style();
    }  // released while registered
    EXPECT_EQ(QApplication::style(), original.data());
    EXPECT_TRUE(given.isNull());
    QLineEdit edit;
    edit.resize(80, 22);
    EXPECT_FALSE(edit.grab().isNull()) << "draws with the style put back";
}

TEST(Look3DTest, PlainControlsWithoutTheModule) {
    struct Case {
        bool use_3d;
        QString module;
    } cases[] = {
        {false, Module()},
        {true, BuiltFile("bin/no-such-module.so")},
        // A library without the four entry points.
        {true, BuiltFile("lib/libzeltalib.so")},
    };
    for (const Case& c : cases) {
        QStyle* style = QApplication::style();
        Look3D look(c.use_3d, c.module);
        EXPECT_FALSE(look.Register(qApp)) << c.module.toStdString();
        EXPECT_FALSE(look.registered());
        QWidget window;
        look.AutoSubclass(qApp);
        look.SubclassDialog(&window, kSubclassAll);
        EXPECT_EQ(QApplication::style(), style);
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        EXPECT_TRUE(window.styleSheet().isEmpty());
        look.Unregister(qApp);
    }
}

}  // namespace
}  // namespace zelta::app
