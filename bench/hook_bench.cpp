// The hook's decision for one keystroke against a full map and a full
// selector map: a hit on the map's last entry, and a miss.
#include <benchmark/benchmark.h>

#include "bench/bench_files.h"
#include "hooklib/core/loader.h"
#include "hooklib/core/translate.h"
#include "hooklib/library/snapshot_reader.h"
#include "platform/profile/profile.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::bench {
namespace {

class NullPlatform final : public HookPlatform {
  public:
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t) override { return 0; }
    std::uintptr_t GetFocus() override { return 1; }
    void PostChar(std::uintptr_t, char32_t code) override { benchmark::DoNotOptimize(code); }
    void PostCapture() override {}
    void Yield() override {}
};

struct Fixture {
    Fixture() {
        std::string text = "[MAPS]\nFull=\n";
        // Selector entries on Ctrl+Alt+Shift only, so the map's keys miss them.
        FillSection(text, "Selectors", 7, "Full");
        last_scan = FillSection(text, "Full", 0, "x");
        LoadMaps(table, SnapshotReader(*profile::Open(WriteTempFile(text).c_str())));
        SelectMap(state, table, 1);
    }
    MapTable table;
    TranslationState state;
    NullPlatform platform;
    unsigned last_scan = 0;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_KeystrokeHitLastEntry(benchmark::State& s) {
    Fixture& f = TheFixture();
    // The last entry has the highest scan byte; its modifier index is the
    // one the fill ended on, 0 when the map is filled in whole rows.
    const MapString* map = f.table.maps[1];
    unsigned m = 0;
    while (m < 8 && map->Find(static_cast<std::uint8_t>(f.last_scan), m) == nullptr) ++m;
    std::uint32_t data = 1u | (f.last_scan << 16) | (((m & 4) != 0) << 29);
    for (auto _ : s) {
        benchmark::DoNotOptimize(TranslateKeystroke(f.state, f.table, f.platform, 0, 'X', data));
    }
    s.counters["map_bytes"] = map->length + 1;
    s.counters["selector_bytes"] = f.table.maps[0]->length + 1;
}
BENCHMARK(BM_KeystrokeHitLastEntry);

void BM_KeystrokeMiss(benchmark::State& s) {
    Fixture& f = TheFixture();
    std::uint32_t data = 1u | (250u << 16);
    for (auto _ : s) {
        benchmark::DoNotOptimize(TranslateKeystroke(f.state, f.table, f.platform, 0, 'X', data));
    }
}
BENCHMARK(BM_KeystrokeMiss);

// The same hit through the exported hook on the simulated keyboard: the
// library's lock and the backend's calls included.
void BM_ExportedHookHitLastEntry(benchmark::State& s) {
    std::string text = "[MAPS]\nFull=\n";
    FillSection(text, "Selectors", 7, "Full");
    unsigned last = FillSection(text, "Full", 0, "x");
    text += "[ZELTA]\nSelected=1\n";
    ZeltaSelectKeyboard("sim");
    INSTALL(0, WriteTempFile(text).c_str());
    std::uint32_t data = 1u | (last << 16);
    for (auto _ : s) benchmark::DoNotOptimize(KEYBOARDHOOK(0, 'X', data));
    UNINSTALL();
}
BENCHMARK(BM_ExportedHookHitLastEntry);

}  // namespace
}  // namespace zelta::bench

BENCHMARK_MAIN();
