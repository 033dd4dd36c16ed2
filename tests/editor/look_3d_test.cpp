#include "editor/look_3d/look_3d.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>

#include <cstdlib>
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

TEST(Look3DTest, GivesAndTakesTheLook) {
    Look3D look(true, Module());
    ASSERT_TRUE(look.Register(qApp));
    EXPECT_TRUE(look.registered());
    EXPECT_FALSE(look.Register(qApp)) << "registers once";
    look.AutoSubclass(qApp);
    EXPECT_TRUE(qApp->styleSheet().contains("outset"));
    QWidget window;
    look.SubclassDialog(&window, 0x0004);
    EXPECT_TRUE(window.styleSheet().contains("QLineEdit"));
    EXPECT_FALSE(window.styleSheet().contains("QPushButton"));
    look.Unregister(qApp);
    EXPECT_FALSE(look.registered());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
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
        Look3D look(c.use_3d, c.module);
        EXPECT_FALSE(look.Register(qApp)) << c.module.toStdString();
        EXPECT_FALSE(look.registered());
        QWidget window;
        look.AutoSubclass(qApp);
        look.SubclassDialog(&window, kSubclassAll);
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        EXPECT_TRUE(window.styleSheet().isEmpty());
        look.Unregister(qApp);
    }
}

}  // namespace
}  // namespace zelta::app
