// The QApplication of a test program, set up once for all its tests.
//
// Link one of the object libraries:
//  - zelta_ui_test_offscreen: Qt's offscreen platform, no display needed;
//  - zelta_ui_test_xvfb: a private Xvfb (VirtualDisplay) and the xcb
//    platform, for real windows; tests skip when Xvfb cannot start;
//  - zelta_ui_test_wayland: a private headless weston and Qt's wayland
//    platform; tests skip when weston cannot start.
// Either also keeps LeakSanitizer quiet about the session bus library, which
// keeps its connection for the life of the process.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

namespace zelta::ui::testing {

// The QApplication of a test program on the platform that QT_QPA_PLATFORM
// names, with the editor's font substitutions.
std::unique_ptr<QApplication> StartApplication();

// Empty when the application is up; otherwise why not (Xvfb missing, ...),
// for GTEST_SKIP.
const std::string& EnvironmentError();

}  // namespace zelta::ui::testing
