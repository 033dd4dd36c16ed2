// Modules that look like the evdev module to the loader but are not this
// build's: built with another interface number, another version, or without
// the entry point (tests/hooklib/CMakeLists.txt).
#include "platform/hook/evdev_module/evdev_module.h"

#if FAKE_HAS_ENTRY
namespace {

constexpr zelta::hook::EvdevModule kTable = {
    .abi = FAKE_ABI,
    .version = FAKE_VERSION,
    .create_backend = nullptr,
    .type_through_compositor = nullptr,
    .type_on_uinput = nullptr,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const zelta::hook::EvdevModule*
zelta_evdev_module() {
    return &kTable;
}
#else
extern "C" __attribute__((visibility("default"))) int zelta_something_else() {
    return 0;
}
#endif
