// The editor's commands on a configuration file of the test's own, with the
// hook library of this process installed on the simulated keyboard and
// watched through a Library that notes every reload and switch.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/commands/library.h"
#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::app::testing {

using Lines = std::vector<std::string>;

// The real library, noting "LOADMAPS", "LOADAMAP n" and "SELECTMAP n".
class WatchedLibrary final : public Library {
  public:
    void LoadMaps() override {
        calls.push_back("LOADMAPS");
        real_.LoadMaps();
    }
    void LoadAMap(std::uint8_t map) override {
        calls.push_back("LOADAMAP " + std::to_string(map));
        real_.LoadAMap(map);
    }
    void SelectMap(std::uint8_t map) override {
        calls.push_back("SELECTMAP " + std::to_string(map));
        real_.SelectMap(map);
    }
    std::uint8_t Selected() override { return real_.Selected(); }
    std::string MapByIndex(std::uint8_t map) override { return real_.MapByIndex(map); }
    std::uint8_t IndexByMap(const char* name) override { return real_.IndexByMap(name); }
    std::string Code(std::uint8_t scan, std::uint8_t modifier_index) override {
        return real_.Code(scan, modifier_index);
    }
    void Escape(const char* text, char* stored, std::int16_t capacity) override {
        real_.Escape(text, stored, capacity);
    }

    Lines calls;

  private:
    Library& real_ = ZeltaLibrary();
};

// Makes every write of this process fail that would leave a file larger than
// limit bytes (a full disk; it holds for root too).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

class CommandsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0); }
    void TearDown() override { UNINSTALL(); }

    // Writes config, installs the library on it and makes map current.
    void Open(const std::string& config, const char* current = nullptr) {
        UNINSTALL();
        zelta::testing::WriteFile(file_, config);
        INSTALL(0, file_.c_str());
        SELECTMAP(current == nullptr ? 0 : INDEXBYMAP(current));
        library_.calls.clear();
    }

    std::string Value(const char* section, const char* key) const {
        return zelta::testing::Value(file_, section, key);
    }
    Lines Keys(const char* section) const { return zelta::testing::Keys(file_, section); }
    std::string Current() const { return GETSELECTED() == 0 ? "" : MAPBYINDEX(GETSELECTED()); }

    // What the library types for the key with scan byte scan pressed in
    // another program (virtual key 0x41, no modifiers).
    static std::string TypedFor(std::uint8_t scan) {
        std::string typed;
        ZeltaSimSetSink(
            [](void* context, int op, std::uint32_t value) {
                if (op == ZELTA_SIM_CHAR) static_cast<std::string*>(context)->push_back(value);
            },
            &typed);
        std::uint32_t data = 1u | (std::uint32_t{scan} << 16);
        KEYBOARDHOOK(0, 0x41, data);
        KEYBOARDHOOK(0, 0x41, data | 0xC0000000u);
        ZeltaSimSetSink(nullptr, nullptr);
        return typed;
    }

    zelta::testing::ScratchFolder folder_;
    std::string file_ = folder_ / "zelta.ini";
    WatchedLibrary library_;
};

}  // namespace zelta::app::testing
