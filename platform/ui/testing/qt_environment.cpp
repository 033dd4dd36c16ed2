#include "platform/ui/testing/qt_environment.h"

namespace zelta::ui::testing {

std::string& MutableEnvironmentError() {
    static std::string error;
    return error;
}

const std::string& EnvironmentError() {
    return MutableEnvironmentError();
}

}  // namespace zelta::ui::testing
