// ZeltaLastApplication: the application other than this process that had the
// focus last, with a count a host waits on. Built with the library's own
// sources, so that the backend's report (which alone knows "this process")
// can be made as a backend makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hooklib/library/library.h"
#include "tests/hooklib/ini_fixture.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace {

using zelta::testing::TempIni;

constexpr char kRules[] =
    "[MAPS]\nOne=\nTwo=\n[One]\n18_N=1\n[Two]\n18_N=2\n"
    "[Applications]\nxterm=Two\n[ZELTA]\nSelected=1\n";

struct LastApplication {
    std::uint32_t count;
    std::string instance;
    std::string class_name;
};

LastApplication ReadLastApplication(int capacity = 64) {
    std::vector<char> instance(64, 'x'), class_name(64, 'x');
    std::uint32_t count =
        ZeltaLastApplication(instance.data(), capacity, class_name.data(), capacity);
    return {count, instance.data(), class_name.data()};
}

// As a backend reports it, from its thread: under the library's lock.
void BackendReports(const char* instance, const char* class_name, bool own) {
    zelta::Library& library = zelta::TheLibrary();
    zelta::MutexLock guard(library.lock);
    zelta::FocusedApplicationChanged(library, instance, class_name, own);
}

class LastApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0); }
    void TearDown() override { UNINSTALL(); }
};

TEST_F(LastApplicationTest, NoneBeforeTheFirstFocus) {
    const LastApplication none = ReadLastApplication();
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.instance, "");
    EXPECT_EQ(none.class_name, "");
}

// What an editor waiting for "the next window you focus" sees: the count
// grows once per change to another application, never for this process's
// own windows or for a focus on no application.
TEST_F(LastApplicationTest, CountsEachChangeToAnotherApplication) {
    TempIni ini(kRules);
    INSTALL(0, ini.c_path());
    const std::uint32_t start = ReadLastApplication().count;
    struct Step {
        const char* instance;
        const char* class_name;
        bool own;
        std::uint32_t added;  // to the count since the start
        const char* last_instance;
        const char* last_class;
    };
    const Step steps[] = {
        {"Navigator", "firefox", false, 1, "Navigator", "firefox"},
        {"Navigator", "firefox", false, 1, "Navigator", "firefox"},  // the same: nothing
        {"zelta", "zelta", true, 1, "Navigator", "firefox"},         // this process
        {"Navigator", "firefox", false, 2, "Navigator", "firefox"},  // back again
        {nullptr, nullptr, false, 2, "Navigator", "firefox"},        // no application
        {"xterm", nullptr, false, 3, "xterm", ""},
        {nullptr, "XTerm", false, 4, "", "XTerm"},
    };
    for (const Step& step : steps) {
        BackendReports(step.instance, step.class_name, step.own);
        const LastApplication last = ReadLastApplication();
        const std::string what = std::string(step.instance ? step.instance : "(null)") + "/" +
                                 (step.class_name ? step.class_name : "(null)") +
                                 (step.own ? " own" : "");
        EXPECT_EQ(last.count - start, step.added) << what;
        EXPECT_EQ(last.instance, step.last_instance) << what;
        EXPECT_EQ(last.class_name, step.last_class) << what;
    }
    // The export for the simulated keyboard reports another application.
    ZeltaSetFocusedApplication("Navigator", "firefox");
    EXPECT_EQ(ReadLastApplication().count - start, 5u);
}

TEST_F(LastApplicationTest, NamesAreCutToTheBuffers) {
    ZeltaSetFocusedApplication("Navigator", "firefox");
    const LastApplication cut = ReadLastApplication(4);
    EXPECT_EQ(cut.instance, "Nav");
    EXPECT_EQ(cut.class_name, "fir");
    const LastApplication empty = ReadLastApplication(1);
    EXPECT_EQ(empty.instance, "");
    EXPECT_EQ(ZeltaLastApplication(nullptr, 0, nullptr, 0), cut.count);
}

}  // namespace
