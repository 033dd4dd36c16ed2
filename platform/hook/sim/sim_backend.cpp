#include "platform/hook/sim/sim_backend.h"

#include "common/thread_annotations.h"

namespace zelta::hook {

namespace {

// Held while the sink runs, so that a sink that SimSetSink replaced is not
// called any more once it returns.
Mutex sim_mutex;
SimSink sim_sink GUARDED_BY(sim_mutex) = nullptr;
void* sim_context GUARDED_BY(sim_mutex) = nullptr;
std::atomic<std::int16_t> key_states[256];
std::atomic<bool> focus{true};

}  // namespace

void SimSetSink(SimSink sink, void* context) {
    MutexLock lock(sim_mutex);
    sim_sink = sink;
    sim_context = context;
}

void SimSetKeyState(std::uint8_t virtual_key, std::int16_t state) {
    key_states[virtual_key] = state;
}

void SimSetFocus(bool has_focus) {
    focus = has_focus;
}

void SimReport(SimOp op, std::uint32_t value) {
    MutexLock lock(sim_mutex);
    if (sim_sink != nullptr) sim_sink(sim_context, static_cast<int>(op), value);
}

std::int32_t SimBackend::CallNext(std::int16_t, std::uint16_t, std::uint32_t) {
    SimReport(SimOp::kPass, 0);
    return 0;
}

std::int16_t SimBackend::GetKeyState(std::uint8_t virtual_key) {
    return key_states[virtual_key];
}

// The one simulated window that can hold the focus.
std::uintptr_t SimBackend::GetFocus() {
    return focus ? 1 : 0;
}

void SimBackend::PostChar(std::uintptr_t, char32_t code) {
    SimReport(SimOp::kChar, code);
}

void SimBackend::Yield() {
    SimReport(SimOp::kYield, 0);
}

}  // namespace zelta::hook
