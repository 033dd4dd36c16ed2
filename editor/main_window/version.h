// The editor's version numbers: the stamp it shares with the hook library it
// was built for, and the release the build comes from (CMake's
// project(mirla VERSION ...), which the Debian changelog and the AppStream
// metadata repeat; tests/packaging/version_test.sh holds them together).
#pragma once

#include <cstdint>

#ifndef ZELTA_PROJECT_VERSION
#error "ZELTA_PROJECT_VERSION comes from the build (editor/main_window/CMakeLists.txt)"
#endif

namespace zelta::app {

inline constexpr std::uint32_t kVersionStamp = 0x7D3A4413u;

// "0.1.0": what --version prints and the About box names.
inline constexpr const char* kProgramVersion = ZELTA_PROJECT_VERSION;

}  // namespace zelta::app
