// The module's one exported function; everything else in the module is
// hidden (evdev_module/CMakeLists.txt), so that its copies of the shared
// rooms never stand in for the library's.
#include "platform/hook/evdev_module/evdev_module.h"

#include "platform/hook/evdev/evdev_backend.h"
#include "platform/hook/evdev/type_text.h"

#ifndef ZELTA_PROJECT_VERSION
#error "ZELTA_PROJECT_VERSION comes from the build (platform/hook/evdev_module/CMakeLists.txt)"
#endif

namespace zelta::hook {
namespace {

std::unique_ptr<Backend> CreateBackend() {
    return CreateEvdevBackend();
}

constexpr EvdevModule kModule = {
    .abi = kEvdevModuleAbi,
    .version = ZELTA_PROJECT_VERSION,
    .create_backend = &CreateBackend,
    .type_through_compositor = &evdev::TypeTextThroughCompositor,
    .type_on_uinput = &evdev::TypeTextOnUinput,
};

}  // namespace
}  // namespace zelta::hook

extern "C" __attribute__((visibility("default"))) const zelta::hook::EvdevModule*
zelta_evdev_module() {
    return &zelta::hook::kModule;
}
