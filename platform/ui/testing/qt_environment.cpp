/*
 * Builds the test application and holds the one error text that an environment writes and tests
 * read.
 */
#include "platform/ui/testing/qt_environment.h"

#include "platform/ui/fonts.h"

namespace zelta::ui::testing {

std::string& MutableEnvironmentError() {
    static std::string error;
    return error;
}

const std::string& EnvironmentError() {
    return MutableEnvironmentError();
}

std::unique_ptr<QApplication> StartApplication() {
    // QApplication keeps references to argc and argv, so both must outlive it.
    static int argc = 1;
    static char name[] = "zelta-test";
    static char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    InstallFontSubstitutions();
    return application;
}

}  // namespace zelta::ui::testing
