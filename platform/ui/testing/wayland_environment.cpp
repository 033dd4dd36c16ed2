// The test program's QApplication as a native Wayland client of a private
// headless compositor.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "platform/ui/testing/headless_compositor.h"
#include "platform/ui/testing/qt_environment.h"

namespace zelta::ui::testing {
std::string& MutableEnvironmentError();
}

namespace {

class WaylandEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        compositor_ = std::make_unique<zelta::ui::testing::HeadlessCompositor>();
        if (!compositor_->Running()) {
            zelta::ui::testing::MutableEnvironmentError() = compositor_->Error();
            return;
        }
        // No X server to fall back on: the test is about Wayland alone.
        qunsetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "wayland");
        qputenv("WAYLAND_DISPLAY", QByteArray::fromStdString(compositor_->Socket()));
        qputenv("XDG_SESSION_TYPE", "wayland");
        // The editor's widgets draw through shared memory; the hardware
        // integration (Qt warns that "none" is none) would only load the GL
        // driver, whose leaks at unload the leak checker cannot tell from the
        // program's own.
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
        application_ = zelta::ui::testing::StartApplication();
    }
    void TearDown() override {
        application_.reset();
        compositor_.reset();
    }

  private:
    std::unique_ptr<zelta::ui::testing::HeadlessCompositor> compositor_;
    std::unique_ptr<QApplication> application_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WaylandEnvironment);

}  // namespace
