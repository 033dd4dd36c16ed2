#include "platform/hook/x11/focus_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace zelta::hook {
namespace {

// A made-up window tree; a window missing from it is gone.
class FakeTree final : public WindowSource {
  public:
    static constexpr XWindow kRoot = 10;

    XWindow root() const override { return kRoot; }
    RootFacts Root() override { return root_facts; }
    std::vector<WindowFacts> Facts(const std::vector<XWindow>& windows) override {
        ++rounds;
        asked += windows.size();
        std::vector<WindowFacts> facts;
        for (XWindow window : windows) {
            auto found = tree.find(window);
            facts.push_back(found == tree.end() ? WindowFacts{} : found->second);
        }
        return facts;
    }

    // Adds window under parent (the parent's list of children too).
    void Add(XWindow window, XWindow parent, bool wm_state = false, std::string_view wm_class = {},
             std::uint32_t pid = 0) {
        WindowFacts& facts = tree[window];
        facts.exists = true;
        facts.parent = parent;
        facts.has_wm_state = wm_state;
        facts.has_wm_class = !wm_class.empty();
        facts.wm_class = std::string(wm_class);
        facts.has_pid = pid != 0;
        facts.pid = pid;
        if (parent != kRoot) tree[parent].children.push_back(window);
    }

    RootFacts root_facts;
    std::map<XWindow, WindowFacts> tree;
    int rounds = 0;
    std::size_t asked = 0;
};

constexpr std::uint32_t kOwnPid = 777;
using namespace std::string_view_literals;

TEST(ParseWmClass, TwoStringsWhateverTheTerminators) {
    struct Case {
        std::string_view property;
        const char* instance;
        const char* class_name;
    };
    const Case cases[] = {
        {"xterm\0XTerm\0"sv, "xterm", "XTerm"},
        {"xterm\0XTerm"sv, "xterm", "XTerm"},
        {"xterm\0"sv, "xterm", ""},
        {"xterm"sv, "xterm", ""},
        {"\0XTerm\0"sv, "", "XTerm"},
        {""sv, "", ""},
        {"a\0b\0c\0"sv, "a", "b"},
    };
    for (const Case& c : cases) {
        WmClass names = ParseWmClass(c.property);
        EXPECT_EQ(names.instance, c.instance) << c.property.size();
        EXPECT_EQ(names.class_name, c.class_name) << c.instance;
    }
}

// One tree with every kind of window; each case names what the root says
// and the application that must come out.
TEST(ChooseFocus, TheActiveWindowOrTheInputFocussTopLevelAndItsClient) {
    FakeTree x;
    // A reparenting window manager's frame 20 around client 21.
    x.Add(20, FakeTree::kRoot);
    x.Add(21, 20, true, "xterm\0XTerm\0"sv, 500);
    x.Add(22, 21);
    // Without a window manager: top-level 30 is the client.
    x.Add(30, FakeTree::kRoot, false, "gedit\0Gedit\0"sv, 600);
    x.Add(31, 30);
    x.Add(32, 31);
    // This process's own window.
    x.Add(40, FakeTree::kRoot, true, "zelta\0Zelta\0"sv, kOwnPid);
    // A client two levels inside its frame.
    x.Add(50, FakeTree::kRoot);
    x.Add(51, 50);
    x.Add(52, 51, true, "deep\0Deep\0"sv);
    // WM_CLASS on the frame, not on the client.
    x.Add(70, FakeTree::kRoot, false, "framed\0Framed\0"sv);
    x.Add(71, 70, true);
    // A client deeper than the search goes.
    x.Add(80, FakeTree::kRoot);
    x.Add(81, 80);
    x.Add(82, 81);
    x.Add(83, 82);
    x.Add(84, 83, true, "too\0Deep\0"sv);
    // 91's parent 90 is gone.
    x.Add(91, 90);
    x.tree.erase(90);

    struct Case {
        const char* name;
        RootFacts root;
        FocusedApp app;
        bool through_input_focus;
    };
    const FocusedApp none{};
    auto app = [](const char* instance, const char* class_name, bool own = false) {
        return FocusedApp{true, instance, class_name, own};
    };
    const Case cases[] = {
        {"active window", {true, 21, 22}, app("xterm", "XTerm"), false},
        {"active window gone", {true, 99, 22}, none, false},
        {"active 0: the input focus", {true, 0, 22}, app("xterm", "XTerm"), true},
        {"no active: frame's client", {false, 0, 22}, app("xterm", "XTerm"), true},
        {"no active: the frame itself", {false, 0, 20}, app("xterm", "XTerm"), true},
        {"top-level without WM_STATE", {false, 0, 30}, app("gedit", "Gedit"), true},
        {"subwindow of a top-level", {false, 0, 32}, app("gedit", "Gedit"), true},
        {"own window", {false, 0, 40}, app("zelta", "Zelta", true), true},
        {"own active window", {true, 40, 0}, app("zelta", "Zelta", true), false},
        {"client two levels down", {false, 0, 50}, app("deep", "Deep"), true},
        {"class on the frame", {false, 0, 71}, app("framed", "Framed"), true},
        {"client too deep", {false, 0, 80}, app("", ""), true},
        {"focus None", {false, 0, 0}, none, true},
        {"focus PointerRoot", {false, 0, kPointerRoot}, none, true},
        {"focus on the root", {false, 0, FakeTree::kRoot}, none, true},
        {"focus window gone", {false, 0, 99}, none, true},
        {"an ancestor gone", {false, 0, 91}, none, true},
    };
    for (const Case& c : cases) {
        x.root_facts = c.root;
        FocusChoice choice = ChooseFocus(x, kOwnPid);
        EXPECT_EQ(choice.app, c.app) << c.name << ": " << choice.app.instance;
        EXPECT_EQ(choice.through_input_focus, c.through_input_focus) << c.name;
    }
}

// The window manager's answer costs one question beyond the root's.
TEST(ChooseFocus, TheActiveWindowIsAskedAlone) {
    FakeTree x;
    x.Add(20, FakeTree::kRoot);
    x.Add(21, 20, true, "xterm\0XTerm\0"sv);
    x.root_facts = {true, 21, 21};
    ChooseFocus(x, kOwnPid);
    EXPECT_EQ(x.rounds, 1);
    EXPECT_EQ(x.asked, 1u);
}

// Without a window manager nothing has WM_STATE: a top-level with many
// windows inside is searched only so far, a level per round trip.
TEST(ChooseFocus, TheSearchForTheClientStaysShort) {
    FakeTree x;
    x.Add(20, FakeTree::kRoot, false, "big\0Big\0"sv);
    for (XWindow child = 1000; child < 1500; ++child) {
        x.Add(child, 20);
        x.Add(child + 1000, child);
    }
    x.root_facts = {false, 0, 1200};
    FocusChoice choice = ChooseFocus(x, kOwnPid);
    EXPECT_EQ(choice.app, (FocusedApp{true, "big", "Big", false}));
    EXPECT_LE(x.asked, 2 + kClientSearchWindows);  // the walk up, then the search
    EXPECT_LE(x.rounds, 2 + kClientSearchDepth);
}

}  // namespace
}  // namespace zelta::hook
