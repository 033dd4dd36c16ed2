// The application rules under sway, end to end but for the evdev backend's
// loop (which needs keyboards under /dev/input that CI lacks): the focus watch
// follows two test windows, and each change it reads goes to the library's
// own focus listener as the evdev backend hands it over; then the same key,
// through the simulated keyboard, types what the map of the focused
// application's rule holds. Built with the library's own sources, as the
// backend's report needs. Also: what ZeltaFocusFollowed and ZeltaFocusError
// tell of a backend that cannot follow the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooklib/library/library.h"
#include "platform/hook/host.h"
#include "platform/hook/wayland/toplevel_focus_watch.h"
#include "tests/hooklib/ini_fixture.h"
#include "tests/wayland/focus_fixture.h"
#include "tests/wayland/private_compositor.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::wayland::testing {
namespace {

using hook::wayland::ToplevelFocusWatch;
using hook::wayland::WatchOptions;
using hook::wayland::WatchState;
using zelta::testing::TempIni;

constexpr char kRules[] =
    "[MAPS]\nOne=\nTwo=\n[One]\n18_N=1\n[Two]\n18_N=2\n"
    "[Applications]\nzelta.test.b=Two\nzelta.test.off=<off>\nzelta.test.own=Two\n"
    "[ZELTA]\nSelected=1\n";

std::vector<std::string>* sim_log = nullptr;
void Record(void*, int op, uint32_t value) {
    if (sim_log == nullptr) return;
    sim_log->push_back(op == ZELTA_SIM_CHAR   ? "char " + std::to_string(value)
                       : op == ZELTA_SIM_PASS ? "pass"
                                              : "other");
}

// As the evdev backend reports the watch's focus: from its thread, to the
// listener the library set, which takes the library's lock.
void Report(const ToplevelFocusWatch& watch) {
    const hook::wayland::FocusedToplevel& app = watch.focused();
    zelta::Library& library = zelta::TheLibrary();
    zelta::MutexLock guard(library.lock);
    zelta::FocusedApplicationChanged(library, app.app_id.empty() ? nullptr : app.app_id.c_str(),
                                     nullptr, watch.own());
}

std::vector<std::string> PressE() {
    std::vector<std::string> log;
    sim_log = &log;
    const uint32_t e = (18u << 16) | 1u;
    KEYBOARDHOOK(0, 'E', e);
    KEYBOARDHOOK(0, 'E', e | (3u << 30));
    sim_log = nullptr;
    return log;
}

class FocusRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
        ZeltaSimSetSink(&Record, nullptr);
    }
    void TearDown() override {
        UNINSTALL();
        ZeltaSimSetSink(nullptr, nullptr);
    }
};

TEST_F(FocusRulesTest, TheFocusedApplicationsRuleGivesTheKeyItsMap) {
    PrivateCompositor sway(PrivateCompositor::Kind::kSway);
    ASSERT_TRUE(sway.Running()) << sway.Error();
    TestWindow a(sway, "zelta.test.a"), b(sway, "zelta.test.b"), off(sway, "zelta.test.off"),
        own(sway, "zelta.test.own");
    ASSERT_TRUE(a.Shown() && b.Shown() && off.Shown() && own.Shown()) << sway.Log();
    TempIni ini(kRules);
    INSTALL(0, ini.c_path());
    WatchOptions options;
    options.display = sway.Socket();
    options.own_app_id = "zelta.test.own";
    ToplevelFocusWatch watch(options);
    ASSERT_EQ(watch.state(), WatchState::kWatching) << watch.error();
    Report(watch);
    EXPECT_EQ(PressE(), (std::vector<std::string>{"char 49"}));  // own: the chosen map

    struct Step {
        const char* focus;
        std::vector<std::string> typed;
        int selected;
    };
    const Step steps[] = {
        {"zelta.test.b", {"char 50"}, 2},  // its rule
        {"zelta.test.a", {"char 49"}, 1},  // no rule: the chosen map
        {"zelta.test.off", {"pass", "pass"}, 0}, {"zelta.test.b", {"char 50"}, 2},
        {"zelta.test.own", {"char 49"}, 1},  // the editor's windows: no rule applies
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(Focus(sway, step.focus));
        ASSERT_TRUE(FocusBecomes(watch, step.focus)) << step.focus;
        Report(watch);
        EXPECT_EQ(PressE(), step.typed) << step.focus;
        EXPECT_EQ(GETSELECTED(), step.selected) << step.focus;
    }
}

// The simulated keyboard, with the focus error a backend reports beside it.
class UnfollowingBackend final : public hook::Backend {
  public:
    UnfollowingBackend(hook::Backend& inner, const char* error) : inner_(inner), error_(error) {}
    const char* name() const override { return inner_.name(); }
    bool Install(hook::HookProc proc) override { return inner_.Install(proc); }
    void Uninstall() override { inner_.Uninstall(); }
    std::int32_t CallNext(std::int16_t code, std::uint16_t vk, std::uint32_t data) override {
        return inner_.CallNext(code, vk, data);
    }
    std::int16_t GetKeyState(std::uint8_t vk) override { return inner_.GetKeyState(vk); }
    std::uintptr_t GetFocus() override { return inner_.GetFocus(); }
    void PostChar(std::uintptr_t window, char32_t code) override { inner_.PostChar(window, code); }
    void Yield() override { inner_.Yield(); }
    void UpdateGrabs(const hook::GrabSet& grabs) override { inner_.UpdateGrabs(grabs); }
    bool working() const override { return inner_.working(); }
    const char* error() const override { return inner_.error(); }
    const char* focus_error() const override { return error_; }

  private:
    hook::Backend& inner_;
    const char* error_;
};

TEST_F(FocusRulesTest, AFocusNotFollowedIsSaidOnlyWhenTheFileHasRules) {
    struct Case {
        const char* file;
        const char* focus_error;  // the backend's
        int followed;
        const char* said;
    };
    const char* kNoRules = "[MAPS]\nOne=\n[One]\n18_N=1\n";
    const char* kLimit = "application rules cannot be followed on KDE Plasma under Wayland";
    const Case cases[] = {
        {kRules, nullptr, 1, ""},
        {kRules, kLimit, 0, kLimit},
        {kNoRules, kLimit, 0, ""},
        {kNoRules, nullptr, 1, ""},
    };
    for (const Case& c : cases) {
        TempIni ini(c.file);
        INSTALL(0, ini.c_path());
        zelta::Library& library = zelta::TheLibrary();
        hook::Backend* sim = nullptr;
        {
            zelta::MutexLock guard(library.lock);
            sim = library.backend;
        }
        UnfollowingBackend unfollowing(*sim, c.focus_error);
        {
            zelta::MutexLock guard(library.lock);
            library.backend = &unfollowing;
        }
        EXPECT_EQ(ZeltaFocusFollowed(), c.followed) << c.file;
        EXPECT_STREQ(ZeltaFocusError(), c.said) << c.file;
        {
            zelta::MutexLock guard(library.lock);
            library.backend = sim;
        }
        UNINSTALL();
        EXPECT_EQ(ZeltaFocusFollowed(), 1) << "not installed";
        EXPECT_STREQ(ZeltaFocusError(), "");
    }
}

}  // namespace
}  // namespace zelta::wayland::testing
