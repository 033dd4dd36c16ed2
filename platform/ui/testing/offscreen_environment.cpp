// The test program's QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "platform/ui/fonts.h"

namespace {

class OffscreenEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zelta-test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        zelta::ui::InstallFontSubstitutions();
    }
    void TearDown() override { application_.reset(); }

  private:
    std::unique_ptr<QApplication> application_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

}  // namespace
