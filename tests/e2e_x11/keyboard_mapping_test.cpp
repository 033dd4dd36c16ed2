// What Mirla's start and stop do to the X server's keyboard mapping, seen by
// another client: the characters the example maps need are bound in one
// change, unbound in one at exit, and no other key is touched.
#include <gtest/gtest.h>
// clang-format off
#include <X11/XKBlib.h>
#include <X11/keysym.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/hook/x11/unicode_keysym.h"
#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

std::string ExamplePath() {
    const char* dir = std::getenv("ZELTA_SOURCE_DIR");
    return std::string(dir != nullptr ? dir : ZELTA_SOURCE_DIR_DEFAULT) + "/examples/zelta.ini";
}

// The keysyms of the bytes above 127 in the values of an INI text: the
// characters a US layout lacks.
std::set<KeySym> KeysymsOfValues(const std::string& text) {
    std::set<KeySym> keysyms;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            auto byte = static_cast<std::uint8_t>(line[i]);
            if (byte >= 0x80 && hook::KeysymForByte(byte) != 0)
                keysyms.insert(hook::KeysymForByte(byte));
        }
    }
    return keysyms;
}

// Another client of the server: counts the MappingNotify events Xlib gives
// it (an XKB client, as every toolkit is) and reads the keyboard description.
class Observer {
  public:
    explicit Observer(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) return;
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(display_, &opcode, &xkb_event_, &error, &major, &minor)) return;
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        XSync(display_, False);
        ready_ = true;
    }
    ~Observer() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    bool ready() const { return ready_; }

    // MappingNotify events that arrived since the last call.
    int TakeMappingNotifies() {
        XSync(display_, False);
        int count = 0;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                ++count;
            }
        }
        return count;
    }

    // Key code -> its whole description (types, keysyms, actions, modifiers).
    std::map<int, std::string> Keys() {
        std::map<int, std::string> keys;
        XkbDescPtr xkb = XkbGetMap(display_, XkbAllMapComponentsMask, XkbUseCoreKbd);
        if (xkb == nullptr) return keys;
        for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
            std::ostringstream out;
            const XkbSymMapRec& map = xkb->map->key_sym_map[code];
            out << "groups " << unsigned{map.group_info} << " width " << unsigned{map.width}
                << " types";
            for (int g = 0; g < XkbKeyNumGroups(xkb, code); ++g) out << ' ' << int{map.kt_index[g]};
            out << " syms" << std::hex;
            for (int i = 0; i < XkbKeyNumSyms(xkb, code); ++i)
                out << ' ' << XkbKeySymsPtr(xkb, code)[i];
            out << " actions";
            for (int i = 0; XkbKeyHasActions(xkb, code) && i < XkbKeyNumActions(xkb, code); ++i) {
                const XkbAction& action = XkbKeyActionsPtr(xkb, code)[i];
                out << ' ' << int{action.type};
                for (unsigned char byte : action.any.data) out << ':' << int{byte};
            }
            out << " explicit " << int{xkb->server->c_explicit[code]} << " vmods "
                << xkb->server->vmodmap[code] << " modmap " << int{xkb->map->modmap[code]};
            keys[code] = out.str();
        }
        XkbFreeKeyboard(xkb, 0, True);
        return keys;
    }

    // Whether every one of keysyms is on some key of the core mapping.
    bool HasAll(const std::set<KeySym>& keysyms) {
        int min = 0, max = 0, per = 0;
        XDisplayKeycodes(display_, &min, &max);
        KeySym* syms =
            XGetKeyboardMapping(display_, static_cast<KeyCode>(min), max - min + 1, &per);
        if (syms == nullptr) return false;
        std::set<KeySym> present(syms, syms + (max - min + 1) * per);
        XFree(syms);
        for (KeySym keysym : keysyms) {
            if (!present.count(keysym)) return false;
        }
        return true;
    }

  private:
    Display* display_ = nullptr;
    int xkb_event_ = 0;
    bool ready_ = false;
};

// The keys whose description differs, one line each.
std::string Differences(const std::map<int, std::string>& was,
                        const std::map<int, std::string>& is) {
    std::string out;
    for (const auto& [code, description] : was) {
        auto now = is.find(code);
        if (now == is.end() || now->second != description) {
            out += "key " + std::to_string(code) + ": " + description + " -> " +
                   (now == is.end() ? "gone" : now->second) + "\n";
        }
    }
    return out;
}

// A keymap change made by this client: how many MappingNotify events one
// change brings each client on this server. (Xorg and Xvfb apply an XKB
// change of the core keyboard to it and to each of its devices, and report
// it twice to clients of the core keyboard; a core request, once.)
int NotifiesOfOneChange(const std::string& display, Observer& observer) {
    Display* own = XOpenDisplay(display.c_str());
    if (own == nullptr) return -1;
    XkbDescPtr xkb = XkbGetMap(own, XkbKeySymsMask, XkbUseCoreKbd);
    int spare = 0;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code && spare == 0; ++code) {
        if (code > 8 && XkbKeyNumSyms(xkb, code) == 0) spare = code;
    }
    int count = -1;
    if (spare != 0) {
        observer.TakeMappingNotifies();
        KeySym* syms = XkbResizeKeySyms(xkb, spare, 1);
        syms[0] = XK_ssharp;
        xkb->map->key_sym_map[spare].group_info = XkbSetGroupInfo(1, XkbWrapIntoRange, 0);
        xkb->map->key_sym_map[spare].width = 1;
        xkb->map->key_sym_map[spare].kt_index[0] = XkbOneLevelIndex;
        XkbMapChangesRec changes{};
        changes.changed = XkbKeySymsMask;
        changes.first_key_sym = static_cast<KeyCode>(spare);
        changes.num_key_syms = 1;
        XkbChangeMap(own, xkb, &changes);
        XSync(own, False);
        count = observer.TakeMappingNotifies();
        XkbResizeKeySyms(xkb, spare, 0);
        xkb->map->key_sym_map[spare] = XkbSymMapRec{};
        XkbChangeMap(own, xkb, &changes);
        XSync(own, False);
        observer.TakeMappingNotifies();
    }
    XkbFreeKeyboard(xkb, 0, True);
    XCloseDisplay(own);
    return count;
}

TEST(X11KeyboardMapping, ExampleMapsBindInOneChangeAndUnbindInOneAtExit) {
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    Observer observer(server.display());
    ASSERT_TRUE(observer.ready());
    const int per_change = NotifiesOfOneChange(server.display(), observer);
    ASSERT_GE(per_change, 1);

    std::ifstream in(ExamplePath(), std::ios::binary);
    const std::string example((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const std::set<KeySym> needed = KeysymsOfValues(example);
    // The example needs more characters than two fit on one key code.
    ASSERT_GT(needed.size(), 4u);
    ASSERT_FALSE(observer.HasAll(needed));
    const std::map<int, std::string> before = observer.Keys();

    // A copy: the stop writes the current map into the file.
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    std::ofstream(ini, std::ios::binary) << example;
    MirlaProcess mirla({"--ini", ini, "--keyboard", "x11"}, {"DISPLAY=" + server.display()});
    ASSERT_TRUE(mirla.started());
    std::string err = mirla.WaitForStderr("translating");
    ASSERT_NE(err.find("translating"), std::string::npos) << err;
    bool bound = false;
    for (int attempt = 0; attempt < 500 && !bound; ++attempt) {
        bound = observer.HasAll(needed);
        if (!bound) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(bound) << "the example's characters were never bound\n" << mirla.stderr_text();
    const int at_start = observer.TakeMappingNotifies();
    EXPECT_GE(at_start, 1);
    EXPECT_LE(at_start, per_change) << "one change gives " << per_change;

    // Only keys without keysyms took characters; every other key is as it was.
    const std::map<int, std::string> running = observer.Keys();
    int taken = 0;
    for (const auto& [code, description] : before) {
        if (running.at(code) == description) continue;
        EXPECT_NE(description.find("syms actions"), std::string::npos)
            << "key " << code << " had keysyms and was changed:\n"
            << description << "\n"
            << running.at(code);
        ++taken;
    }
    EXPECT_GE(taken, static_cast<int>((needed.size() + 1) / 2));

    const int code = mirla.Stop();
    ASSERT_EQ(code, 0) << mirla.stderr_text();
    const int at_exit = observer.TakeMappingNotifies();
    EXPECT_GE(at_exit, 1);
    EXPECT_LE(at_exit, per_change) << "one change gives " << per_change;
    EXPECT_EQ(Differences(before, observer.Keys()), "");
}

// A UTF-8 file's characters beyond Windows-1252 are bound at the start too,
// the current map's first, so that its first text waits for no change.
TEST(X11KeyboardMapping, AUtf8FilesCharactersAreBoundBeforeAKeyIsPressed) {
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    Observer observer(server.display());
    ASSERT_TRUE(observer.ready());
    const std::set<KeySym> needed = {0x101F600, 0x10003B1, 0x1000416};  // 😀 α Ж
    ASSERT_FALSE(observer.HasAll(needed));
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    std::ofstream(ini, std::ios::binary)
        << "[ZELTA]\nEncoding=UTF-8\nSelected= 1\n[MAPS]\nMain=\n"
           "[Main]\n16_N=\xF0\x9F\x98\x80\n17_N=\xCE\xB1\\u{416}\n";
    MirlaProcess mirla({"--ini", ini, "--keyboard", "x11"}, {"DISPLAY=" + server.display()});
    ASSERT_TRUE(mirla.started());
    ASSERT_NE(mirla.WaitForStderr("translating").find("translating"), std::string::npos);
    bool bound = false;
    for (int attempt = 0; attempt < 500 && !bound; ++attempt) {
        bound = observer.HasAll(needed);
        if (!bound) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(bound) << "the UTF-8 file's characters were never bound\n" << mirla.stderr_text();
    ASSERT_EQ(mirla.Stop(), 0) << mirla.stderr_text();
}

}  // namespace
}  // namespace zelta::e2e
