// LOADMAPS of a file of 100 maps with 100 keys each, against parsing that
// file once with the profile layer alone (the floor); and the same maps, with
// the same characters, in a Windows-1252 and in a UTF-8 file. Each
// invalidates the cache first by giving the file a new modification time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "bench/bench_files.h"
#include "hooklib/core/loader.h"
#include "hooklib/library/snapshot_reader.h"
#include "platform/profile/profile.h"

namespace zelta::bench {
namespace {

const std::string& BigFile() {
    static const std::string path = [] {
        std::string text = "[MAPS]\n";
        for (int m = 1; m <= 100; ++m) text += "Map" + std::to_string(m) + "=\n";
        text += "[Selectors]\n2_CA=Map1\n3_CA=Map2\n";
        for (int m = 1; m <= 100; ++m) {
            text += "[Map" + std::to_string(m) + "]\n";
            for (int k = 0; k < 100; ++k) {
                text += std::to_string(2 + k / 8) + "_" + kModifierLetters[k % 8] + "=text\\s" +
                        std::to_string(k) + "\n";
            }
        }
        return WriteTempFile(text);
    }();
    return path;
}

// The same 100 maps of 100 keys whose texts hold accented letters and the
// euro sign, written in either encoding.
const std::string& AccentedFile(bool utf8) {
    auto make = [](bool in_utf8) {
        const char* e = in_utf8 ? "\xC3\xA9" : "\xE9";
        const char* euro = in_utf8 ? "\xE2\x82\xAC" : "\x80";
        std::string text = in_utf8 ? "[ZELTA]\nEncoding=UTF-8\n[MAPS]\n" : "[ZELTA]\n[MAPS]\n";
        for (int m = 1; m <= 100; ++m) text += "Caf" + std::string(e) + std::to_string(m) + "=\n";
        for (int m = 1; m <= 100; ++m) {
            text += "[Caf" + std::string(e) + std::to_string(m) + "]\n";
            for (int k = 0; k < 100; ++k) {
                text += std::to_string(2 + k / 8) + "_" + kModifierLetters[k % 8] + "=d" + e + "j" +
                        e + "\\s" + euro + std::to_string(k) + "\n";
            }
        }
        return WriteTempFile(text);
    };
    static const std::string windows1252 = make(false);
    static const std::string utf8_file = make(true);
    return utf8 ? utf8_file : windows1252;
}

void Touch(const std::string& path) {
    static long tick = 0;
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_nsec = (times[0].tv_nsec + ++tick) % 1000000000;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void BM_ParseFloor(benchmark::State& s) {
    const std::string& path = BigFile();
    for (auto _ : s) {
        Touch(path);
        benchmark::DoNotOptimize(profile::Open(path.c_str()));
    }
}
BENCHMARK(BM_ParseFloor)->Unit(benchmark::kMicrosecond);

void BM_LoadMaps(benchmark::State& s) {
    const std::string& path = BigFile();
    MapTable table;
    for (auto _ : s) {
        Touch(path);
        LoadMaps(table, SnapshotReader(*profile::Open(path.c_str())));
    }
    s.counters["maps"] = table.count;
    ClearMapTable(table);
    StoreMap(table, 0, nullptr);
}
BENCHMARK(BM_LoadMaps)->Unit(benchmark::kMicrosecond);

void BM_LoadMapsAccented(benchmark::State& s) {
    const std::string& path = AccentedFile(s.range(0) == 1);
    MapTable table;
    for (auto _ : s) {
        Touch(path);
        LoadMaps(table, SnapshotReader(*profile::Open(path.c_str())));
    }
    s.SetLabel(s.range(0) == 1 ? "UTF-8" : "Windows-1252");
    s.counters["maps"] = table.count;
    ClearMapTable(table);
    StoreMap(table, 0, nullptr);
}
BENCHMARK(BM_LoadMapsAccented)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelta::bench

BENCHMARK_MAIN();
