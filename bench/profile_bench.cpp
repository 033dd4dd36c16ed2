// Costs of the profile store on a configuration file of 100 maps of 100 keys
// each: parsing it (the floor under loading every map), reading through the
// cache, reading a pinned snapshot, loading every map the way the hook
// library does, and writing one value. Then the same store on big files, a
// 20 MB file of blank lines and a 100 MB file of map sections, generated in
// the temporary folder: the time and the peak memory of loading one, and of
// loading it and writing one value, as a session does from start to end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <malloc.h>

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

// A map of 100 keys copied into the configuration file, as an export or an
// import does: the target section erased, the map listed, each key written;
// one by one (a rewrite and two flushes each), or as one batch.
template <bool kBatch>
void CopyMap(benchmark::State& state) {
    const std::string file = SettledFile() + (kBatch ? ".batch" : ".single");
    std::ofstream(file, std::ios::binary) << ConfigurationText();
    for (auto _ : state) {
        ProfileBatch batch;
        auto write = [&](const char* section, const char* key, const char* value) {
            if (kBatch) {
                batch.Add(section, key, value);
            } else {
                WritePrivateProfileString(section, key, value, file.c_str());
            }
        };
        write("Copy", nullptr, nullptr);
        write("MAPS", "Copy", "");
        for (int key = 0; key < kKeysPerMap; ++key) {
            write("Copy", KeyCode(key).c_str(), "copied\\stext");
        }
        if (kBatch) benchmark::DoNotOptimize(WritePrivateProfileBatch(batch, file.c_str()));
    }
    unlink(file.c_str());
}
void BM_CopyMapKeyByKey(benchmark::State& state) {
    CopyMap<false>(state);
}
void BM_CopyMapAsBatch(benchmark::State& state) {
    CopyMap<true>(state);
}
BENCHMARK(BM_CopyMapKeyByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyMapAsBatch)->Unit(benchmark::kMillisecond);

// The process's resident memory and its peak since the last reset, in bytes
// (VmRSS and VmHWM of /proc/self/status).
std::int64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

// Big blocks are mapped for themselves and given back when freed, as in a
// fresh process: without this, the allocator raises its threshold after the
// first big block is freed, keeps the next ones on its heap, and a later
// round's peak no longer shows.
const bool kFixedMmapThreshold = mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;

// Resets the peak to the present resident size (Linux 4.0 and later).
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct BigFile {
    const char* name;
    std::size_t size;
    std::string (*line)(std::size_t number);
};

std::string BlankLine(std::size_t) {
    return "\n";
}

// Maps of 100 keys each, listed in MAPS as far as the list holds them.
std::string MapLine(std::size_t number) {
    std::size_t key = number % 102;
    std::size_t map = number / 102;
    if (key == 0) return "\n";
    if (key == 1) return "[Map" + std::to_string(map) + "]\n";
    return std::to_string(key) + "_CS=replacement\\stext\\s" + std::to_string(key) + "\n";
}

constexpr BigFile kBigFiles[] = {
    {"blank-20MB", 20'000'000, BlankLine},
    {"maps-100MB", 100'000'000, MapLine},
};

// The big file of that kind, written once per run, its times left to settle.
const std::string& BigFilePath(int kind) {
    static std::string paths[std::size(kBigFiles)];
    std::string& path = paths[kind];
    if (!path.empty()) return path;
    const BigFile& big = kBigFiles[kind];
    SettledFile();  // makes the folder
    path = BenchFolder() + "/" + big.name + ".ini";
    std::ofstream out(path, std::ios::binary);
    std::string chunk = kind == 1 ? "[MAPS]\n" : "";
    for (int map = 0; kind == 1 && map < 100; ++map) chunk += MapName(map) + "=\n";
    std::size_t written = 0;
    for (std::size_t number = 0; written + chunk.size() < big.size; ++number) {
        written += chunk.size();
        out << chunk;
        chunk = big.line(number);
    }
    out << "\n[ZELTA]\nSelected= 3\n";
    out.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    return path;
}

// peak: the most the resident memory grew in a round.
void ReportPeak(benchmark::State& state, std::int64_t peak, int kind) {
    auto file_size = static_cast<double>(kBigFiles[kind].size);
    state.counters["file_MB"] = file_size / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_file_byte"] = static_cast<double>(peak) / file_size;
    state.SetLabel(kBigFiles[kind].name);
}

// Loading a big file: read, parse and one value read, from nothing cached.
void BM_OpenBigFile(benchmark::State& state) {
    int kind = static_cast<int>(state.range(0));
    const std::string& path = BigFilePath(kind);
    std::int64_t peak = 0;
    benchmark::DoNotOptimize(kFixedMmapThreshold);
    for (auto _ : state) {
        state.PauseTiming();
        ForgetSnapshot(path);
        ResetPeak();
        std::int64_t base = StatusBytes("VmRSS:");
        state.ResumeTiming();
        char out[16];
        GetPrivateProfileString("ZELTA", "Selected", "", out, sizeof out, path.c_str());
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        peak = std::max(peak, StatusBytes("VmHWM:") - base);
        ForgetSnapshot(path);
        state.ResumeTiming();
    }
    ReportPeak(state, peak, kind);
}
BENCHMARK(BM_OpenBigFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A session on a big file: loaded, every map's listing read, then one value
// written back (a copy of the file, so that each round starts alike).
void BM_LoadAndWriteBigFile(benchmark::State& state) {
    int kind = static_cast<int>(state.range(0));
    const std::string& source = BigFilePath(kind);
    const std::string path = source + ".session";
    std::int64_t peak = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its times settle
        ForgetSnapshot(path);
        ResetPeak();
        std::int64_t base = StatusBytes("VmRSS:");
        state.ResumeTiming();
        char keys[6528];
        GetPrivateProfileString("Map57", nullptr, "", keys, sizeof keys, path.c_str());
        std::string selected = std::to_string(++round % 10);
        benchmark::DoNotOptimize(
            WritePrivateProfileString("ZELTA", "Selected", selected.c_str(), path.c_str()));
        state.PauseTiming();
        peak = std::max(peak, StatusBytes("VmHWM:") - base);
        ForgetSnapshot(path);
        state.ResumeTiming();
    }
    ReportPeak(state, peak, kind);
    unlink(path.c_str());
}
BENCHMARK(BM_LoadAndWriteBigFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zelta::profile

BENCHMARK_MAIN();
