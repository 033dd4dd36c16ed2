// The simulated keyboard: no device at all. The host program calls the hook
// itself, sets the key states and the focus, and watches every operation the
// hook performs through a sink, in order.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/hook/host.h"

namespace zelta::hook {

enum class SimOp { kChar = 1, kYield = 3, kPass = 4 };
using SimSink = void (*)(void* context, int op, std::uint32_t value);

// Key states, focus and sink are process-wide, so that they can be set before
// INSTALL creates the backend and survive a re-INSTALL.
void SimSetSink(SimSink sink, void* context);
void SimSetKeyState(std::uint8_t virtual_key, std::int16_t state);
void SimSetFocus(bool has_focus);
// Reports an operation to the sink.
void SimReport(SimOp op, std::uint32_t value);

class SimBackend final : public Backend {
  public:
    const char* name() const override { return "sim"; }
    bool Install(HookProc) override { return true; }
    void Uninstall() override {}
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override;
    std::int16_t GetKeyState(std::uint8_t virtual_key) override;
    std::uintptr_t GetFocus() override;
    void PostChar(std::uintptr_t window, char32_t code) override;
    void Yield() override;
    void UpdateGrabs(const GrabSet&) override {}
    bool working() const override { return true; }
    const char* error() const override { return ""; }
};

}  // namespace zelta::hook
