// The X11 grab plan and the hook agree on every key of the PC table: a key
// the hook would swallow is grabbed, and a key it always passes on is not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hooklib/core/loader.h"
#include "hooklib/core/translate.h"
#include "platform/hook/keys/pc_keys.h"
#include "platform/hook/x11/grab_plan.h"
#include "tests/hooklib/ini_fixture.h"

namespace zelta::hook {
namespace {

// No modifier held, a window with the focus; records whether the key passed.
class QuietPlatform final : public HookPlatform {
  public:
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t) override { return 0; }
    std::uintptr_t GetFocus() override { return 1; }
    void PostChar(std::uintptr_t, char32_t) override {}
    void PostCapture() override {}
    void Yield() override {}
};

TEST(HookAndGrabPlan, AgreeOnEveryKeyOfTheTable) {
    // Every key of the table has an entry without modifiers.
    std::string ini = "[MAPS]\nAll=\n[All]\n";
    for (const keys::PcKey& key : keys::AllKeys()) ini += std::to_string(key.scan) + "_N=x\n";
    testing::MemoryIni file(ini);
    MapTable table;
    LoadMaps(table, file.Reader());
    TranslationState state;
    SelectMap(state, table, 1);

    GrabCombos combos;
    CollectGrabs(state, table, combos);
    GrabSet grabs;
    std::copy(std::begin(combos.combos), std::end(combos.combos), std::begin(grabs.combos));
    std::set<unsigned> grabbed;
    for (const KeyGrab& grab : PlanGrabs(grabs, ModifierMasks{})) {
        if (std::find(grab.states.begin(), grab.states.end(), 0u) != grab.states.end())
            grabbed.insert(grab.scan);
    }

    QuietPlatform platform;
    int swallowed_count = 0;
    for (const keys::PcKey& key : keys::AllKeys()) {
        std::uint32_t down = keys::KeyData(keys::KeyEvent{key.scan, false, false, false});
        bool swallowed =
            TranslateKeystroke(state, table, platform, 0, key.virtual_key, down) == kSwallow;
        swallowed_count += swallowed ? 1 : 0;
        EXPECT_EQ(grabbed.count(key.scan) == 1, swallowed) << key.name;
    }
    // Most keys are translated; Return, Shift, Ctrl and Alt are not.
    EXPECT_GT(swallowed_count, 90);
    EXPECT_LT(swallowed_count, static_cast<int>(keys::AllKeys().size()));
    ClearMapTable(table);
    StoreMap(table, 0, nullptr);
}

}  // namespace
}  // namespace zelta::hook
