// The test program's QApplication on a private X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "platform/ui/testing/qt_environment.h"
#include "platform/ui/testing/virtual_display.h"

namespace zelta::ui::testing {
// Declared here because the header offers only the read-only EnvironmentError().
std::string& MutableEnvironmentError();
}

namespace {

// Owns the X server and the application that connects to it. If the server fails, no application
// is built and the error text is passed on for tests to skip with.
class XvfbEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        display_ = std::make_unique<zelta::ui::testing::VirtualDisplay>();
        if (!display_->Running()) {
            zelta::ui::testing::MutableEnvironmentError() = display_->Error();
            return;
        }
        // Both variables must be in place before QApplication is built, which connects to the
        // display at once.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", QByteArray::fromStdString(display_->Name()));
        application_ = zelta::ui::testing::StartApplication();
    }
    void TearDown() override {
        // The application goes first, while the server behind its connection still runs.
        application_.reset();
        display_.reset();
    }

  private:
    std::unique_ptr<zelta::ui::testing::VirtualDisplay> display_;
    std::unique_ptr<QApplication> application_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace
