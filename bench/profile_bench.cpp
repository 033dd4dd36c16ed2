// Costs of the profile store on a configuration file of 100 maps of 100 keys
// each: parsing it (the floor under loading every map), reading through the
// cache, reading a pinned snapshot, loading every map the way the hook
// library does, and writing one value.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/profile/cache.h"
#include "platform/profile/profile.h"
#include "platform/profile/snapshot_builder.h"

namespace zelta::profile {
namespace {

constexpr int kMaps = 100;
constexpr int kKeysPerMap = 100;

std::string MapName(int map) {
    return "Map" + std::to_string(map);
}
std::string KeyCode(int key) {
    return std::to_string(key + 2) + "_CS";
}

std::string ConfigurationText() {
    std::string text = "[MAPS]\n";
    for (int map = 0; map < kMaps; ++map) text += MapName(map) + "=\n";
    for (int map = 0; map < kMaps; ++map) {
        text += "\n[" + MapName(map) + "]\n";
        for (int key = 0; key < kKeysPerMap; ++key) {
            text += KeyCode(key) + "=replacement\\stext\\s" + std::to_string(key) + "\n";
        }
    }
    text += "\n[ZELTA]\nSelected= 3\n";
    return text;
}

// A file written once per run, in a folder removed at exit. Reads through
// the cache take the fast path only once the file's change time lies far
// enough in the past, so the setup waits for that.
std::string& BenchFolder() {
    static std::string folder;
    return folder;
}

void RemoveBenchFolder() {
    std::filesystem::remove_all(BenchFolder());
}

const std::string& SettledFile() {
    static const std::string path = [] {
        char folder[] = "/tmp/zelta-bench-XXXXXX";
        BenchFolder() = mkdtemp(folder);
        std::atexit(RemoveBenchFolder);
        std::string file = BenchFolder() + "/zelta.ini";
        std::ofstream(file, std::ios::binary) << ConfigurationText();
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        return file;
    }();
    return path;
}

void BM_Parse(benchmark::State& state) {
    const std::string text = ConfigurationText();
    for (auto _ : state) benchmark::DoNotOptimize(SnapshotBuilder::Build(text, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

void BM_OpenUncached(benchmark::State& state) {
    const std::string& file = SettledFile();
    for (auto _ : state) {
        ForgetSnapshot(file);
        benchmark::DoNotOptimize(Open(file.c_str()));
    }
}
BENCHMARK(BM_OpenUncached)->Unit(benchmark::kMicrosecond);

void BM_ReadValueCached(benchmark::State& state) {
    const std::string& file = SettledFile();
    char out[80];
    for (auto _ : state) {
        GetPrivateProfileString("Map57", "51_CS", "", out, sizeof out, file.c_str());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReadValueCached);

void BM_ReadValueSnapshot(benchmark::State& state) {
    std::shared_ptr<const Snapshot> snapshot = Open(SettledFile().c_str());
    char out[80];
    for (auto _ : state) {
        snapshot->ReadString("Map57", "51_CS", "", out, sizeof out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReadValueSnapshot);

void BM_ListKeysSnapshot(benchmark::State& state) {
    std::shared_ptr<const Snapshot> snapshot = Open(SettledFile().c_str());
    char out[6528];
    for (auto _ : state) {
        benchmark::DoNotOptimize(snapshot->ReadString("Map57", nullptr, "", out, sizeof out));
    }
}
BENCHMARK(BM_ListKeysSnapshot);

// Every map: the MAPS listing, each map's listing and each value, through
// the profile functions or through one snapshot.
template <typename Reader>
void LoadEveryMap(const Reader& read) {
    char maps[1616];
    char keys[6528];
    char value[80];
    int maps_length = read("MAPS", nullptr, maps, static_cast<int>(sizeof maps));
    for (const char* map = maps; map < maps + maps_length; map += std::strlen(map) + 1) {
        int keys_length = read(map, nullptr, keys, static_cast<int>(sizeof keys));
        for (const char* key = keys; key < keys + keys_length; key += std::strlen(key) + 1) {
            read(map, key, value, static_cast<int>(sizeof value));
        }
    }
    benchmark::DoNotOptimize(value);
}

void BM_LoadEveryMapThroughCalls(benchmark::State& state) {
    const char* file = SettledFile().c_str();
    for (auto _ : state) {
        LoadEveryMap([file](const char* section, const char* key, char* out, int capacity) {
            return GetPrivateProfileString(section, key, "", out, capacity, file);
        });
    }
}
BENCHMARK(BM_LoadEveryMapThroughCalls)->Unit(benchmark::kMillisecond);

void BM_LoadEveryMapThroughSnapshot(benchmark::State& state) {
    const char* file = SettledFile().c_str();
    for (auto _ : state) {
        std::shared_ptr<const Snapshot> snapshot = Open(file);
        LoadEveryMap([&snapshot](const char* section, const char* key, char* out, int capacity) {
            return snapshot->ReadString(section, key, "", out, capacity);
        });
    }
}
BENCHMARK(BM_LoadEveryMapThroughSnapshot)->Unit(benchmark::kMillisecond);

// A value read right after a write: the cache compares the file's bytes
// until its change time has settled.
void BM_ReadValueAfterWrite(benchmark::State& state) {
    const std::string file = SettledFile() + ".fresh";
    std::ofstream(file, std::ios::binary) << ConfigurationText();
    char out[80];
    for (auto _ : state) {
        GetPrivateProfileString("Map57", "51_CS", "", out, sizeof out, file.c_str());
        benchmark::DoNotOptimize(out);
    }
    unlink(file.c_str());
}
BENCHMARK(BM_ReadValueAfterWrite)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Replacing one value: parse, edit, write a new file, flush it to disk,
// rename. The flush dominates.
void BM_WriteValue(benchmark::State& state) {
    const std::string file = SettledFile() + ".write";
    std::ofstream(file, std::ios::binary) << ConfigurationText();
    int round = 0;
    for (auto _ : state) {
        std::string value = std::to_string(++round % 100);
        benchmark::DoNotOptimize(
            WritePrivateProfileString("Map57", "51_CS", value.c_str(), file.c_str()));
    }
    unlink(file.c_str());
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelta::profile

BENCHMARK_MAIN();
