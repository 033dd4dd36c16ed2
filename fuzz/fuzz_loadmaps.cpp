// Map loading on any configuration file, then every map selected in turn and
// keys pressed: nothing crashes or reads past a buffer, and the table keeps
// its limits. The file is a snapshot built from the fuzzer's bytes, so no
// disk is written.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hooklib/core/loader.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/translate.h"
#include "hooklib/library/snapshot_reader.h"
#include "platform/profile/snapshot_builder.h"

namespace {

// Shift and Ctrl as the keys chosen by the input hold them; a window has the
// focus, so every text is typed.
class FuzzPlatform final : public zelta::HookPlatform {
  public:
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t vk) override {
        if (vk == 0x10) return (modifiers & 1) ? -128 : 0;
        if (vk == 0x11) return (modifiers & 2) ? -128 : 0;
        return 0;
    }
    std::uintptr_t GetFocus() override { return 1; }
    void PostChar(std::uintptr_t, char32_t) override { ++typed; }
    void PostCapture() override {}
    void Yield() override {}

    std::uint8_t modifiers = 0;
    unsigned typed = 0;
};

void Press(zelta::TranslationState& state, zelta::MapTable& table, FuzzPlatform& platform,
           std::uint8_t scan, std::uint8_t modifiers) {
    platform.modifiers = modifiers;
    std::uint32_t data = 1u | (static_cast<std::uint32_t>(scan & 0x7F) << 16) |
                         ((scan & 0x80) ? 1u << 24 : 0) | ((modifiers & 4) ? 1u << 29 : 0);
    zelta::TranslateKeystroke(state, table, platform, 0, 'A', data);
    zelta::TranslateKeystroke(state, table, platform, 0, 'A', data | (3u << 30));
}

// What the keyboard backend would be asked to grab after each change.
void Grabs(const zelta::TranslationState& state, const zelta::MapTable& table) {
    zelta::GrabCombos combos;
    zelta::CollectGrabs(state, table, combos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes choose keys to press, the rest is the file.
    std::size_t keys = size < 16 ? size : 16;
    auto snapshot = zelta::profile::SnapshotBuilder::Build(
        std::string_view(reinterpret_cast<const char*>(data + keys), size - keys), true);
    zelta::MapTable table;
    zelta::TranslationState state;
    state.installed = true;
    zelta::LoadMaps(table, zelta::SnapshotReader(*snapshot));
    zelta::CollectChars(table);
    Grabs(state, table);

    unsigned count = table.count;
    if (count > 100) std::abort();
    for (unsigned map = 1; map <= count; ++map) {
        const char* name = zelta::MapByIndex(table, static_cast<std::uint8_t>(map), true);
        // Names are kept as the file has them, even longer than an editor makes them.
        if (name == nullptr || name[0] == '\0') std::abort();
        // The last map of that name (names match without case).
        if (zelta::IndexByMap(table, name) < map) std::abort();
    }
    FuzzPlatform platform;
    for (unsigned map = 0; map <= count; ++map) {
        zelta::SelectMap(state, table, static_cast<std::uint8_t>(map));
        Grabs(state, table);
        for (std::size_t i = 0; i + 1 < keys; i += 2) {
            Press(state, table, platform, data[i], data[i + 1] & 7);
            Grabs(state, table);
        }
    }
    zelta::ClearMapTable(table);
    zelta::StoreMap(table, 0, nullptr);
    return 0;
}
