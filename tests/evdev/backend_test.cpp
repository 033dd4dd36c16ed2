/*
 * Exercises the evdev backend where set-up fails, and the messages that come out of it, on paths
 * and numbers that need no real device. One test installs a backend on paths that cannot work; the
 * other calls the error text functions directly with an errno value and counts.
 */
#include "platform/hook/evdev/evdev_backend.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/hook/evdev/setup_errors.h"

namespace zelta::hook {
namespace {

std::int32_t NoHook(std::int16_t, std::uint16_t, std::uint32_t) {
    return 0;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

TEST(EvdevBackendTest, WithoutUinputInstallFailsAndSaysWhatToDo) {
    struct Case {
        const char* uinput;
        const char* says;
    };
    // The two rows fail at different steps: the first path does not exist, while /dev/null can be
    // opened but is no uinput device, so no keyboard can be created on it.
    const Case cases[] = {
        {"/nonexistent/uinput", "modprobe uinput"},
        {"/dev/null", "cannot create the virtual keyboard on /dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uinput);
        auto backend = CreateEvdevBackend({"/nonexistent/input", c.uinput});
        EXPECT_FALSE(backend->Install(&NoHook));
        EXPECT_FALSE(backend->working());
        EXPECT_TRUE(Contains(backend->error(), c.says)) << backend->error();
        // After a failed Install the key state still reads 0 and Uninstall can still be called.
        EXPECT_EQ(backend->GetKeyState(0x10), 0);
        backend->Uninstall();
    }
}

TEST(EvdevBackendTest, PermissionTextsNameTheFix) {
    using evdev::InputErrorText;
    using evdev::UinputErrorText;
    std::string uinput = UinputErrorText("/dev/uinput", EACCES);
    EXPECT_TRUE(Contains(uinput, "70-mirla.rules"));
    EXPECT_TRUE(Contains(uinput, "uinput $USER") || Contains(uinput, "input,uinput $USER"));
    std::string input = InputErrorText("/dev/input", 3, 5);
    EXPECT_TRUE(Contains(input, "group input"));
    EXPECT_TRUE(Contains(input, "keylogger"));
    EXPECT_TRUE(Contains(InputErrorText("/dev/input", 0, 0), "no input devices"));
}

}  // namespace
}  // namespace zelta::hook
