// The test program's QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "platform/ui/testing/qt_environment.h"

namespace {

class OffscreenEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Must be set before the application is built, since QApplication picks its platform then.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = zelta::ui::testing::StartApplication();
    }
    void TearDown() override { application_.reset(); }

  private:
    std::unique_ptr<QApplication> application_;
};

// Registered during static initialization, before the tests run; GoogleTest owns the environment
// and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

}  // namespace
