/*
 * Finds the application that has the focus, asking a WindowSource for window facts. The active
 * window named by the root decides when there is one; otherwise the input focus is followed up to
 * its top-level window, then down to a client window with WM_STATE. Either way the facts end in
 * AppOf, which fills in the names and whether the window is the program's own.
 */
#include "platform/hook/x11/focus_choice.h"

namespace zelta::hook {

namespace {

// The facts of one window.
WindowFacts FactsOf(WindowSource& source, XWindow window) {
    std::vector<WindowFacts> facts = source.Facts({window});
    return facts.empty() ? WindowFacts{} : std::move(facts.front());
}

// The child of the root that holds window, with its facts; exists is false
// when a window on the way vanished or the root was never reached.
WindowFacts TopLevelOf(WindowSource& source, XWindow window) {
    // The bound ends the climb, one request per level, even if the root is never met.
    for (int level = 0; level < kTopLevelSearchDepth; ++level) {
        WindowFacts facts = FactsOf(source, window);
        if (!facts.exists || facts.parent == 0) return {};
        if (facts.parent == source.root()) return facts;
        window = facts.parent;
    }
    return {};
}

// The nearest window below top's children with WM_STATE, level by level, so
// that each level is one round trip; its facts, or exists false for none.
WindowFacts ClientInside(WindowSource& source, const WindowFacts& top) {
    std::vector<XWindow> level = top.children;
    std::size_t asked = 0;
    for (int depth = 0; depth < kClientSearchDepth && !level.empty(); ++depth) {
        std::size_t room = kClientSearchWindows - asked;
        if (room == 0) break;
        // The budget covers the whole search, so a wide level is cut to what remains and windows
        // past the cut, with their subtrees, are never asked about.
        if (level.size() > room) level.resize(room);
        asked += level.size();
        std::vector<WindowFacts> facts = source.Facts(level);
        std::vector<XWindow> next;
        for (WindowFacts& window : facts) {
            if (window.exists && window.has_wm_state) return std::move(window);
            if (window.exists)
                next.insert(next.end(), window.children.begin(), window.children.end());
        }
        level = std::move(next);
    }
    return {};
}

FocusedApp AppOf(const WindowFacts& client, const WindowFacts& top, std::uint32_t own_pid) {
    FocusedApp app;
    app.any = true;
    // The class may come from the top-level window, but the process id below is taken from the
    // client alone; without one the window does not count as own.
    const WindowFacts& named = client.has_wm_class ? client : top;
    if (named.has_wm_class) {
        WmClass names = ParseWmClass(named.wm_class);
        app.instance = std::move(names.instance);
        app.class_name = std::move(names.class_name);
    }
    app.own = client.has_pid && client.pid == own_pid;
    return app;
}

FocusedApp AppThroughInputFocus(WindowSource& source, XWindow focus, std::uint32_t own_pid) {
    if (focus == 0 || focus == kPointerRoot || focus == source.root()) return {};
    WindowFacts top = TopLevelOf(source, focus);
    if (!top.exists) return {};
    // A top-level window that has WM_STATE itself is the client, so no search below it is needed.
    if (top.has_wm_state) return AppOf(top, top, own_pid);
    WindowFacts client = ClientInside(source, top);
    return AppOf(client.exists ? client : top, top, own_pid);
}

}  // namespace

// Splits at the NUL bytes: "xterm\0XTerm\0" gives instance xterm and class XTerm. Without a NUL
// the whole property is the instance and the class stays empty.
WmClass ParseWmClass(std::string_view property) {
    WmClass names;
    std::size_t end = property.find('\0');
    names.instance = std::string(property.substr(0, end));
    if (end == std::string_view::npos) return names;
    std::string_view rest = property.substr(end + 1);
    names.class_name = std::string(rest.substr(0, rest.find('\0')));
    return names;
}

FocusChoice ChooseFocus(WindowSource& source, std::uint32_t own_pid) {
    RootFacts root = source.Root();
    FocusChoice choice;
    if (root.has_active && root.active != 0) {
        WindowFacts client = FactsOf(source, root.active);
        // If the active window has vanished, the app stays empty and the input focus is not tried.
        if (client.exists) choice.app = AppOf(client, client, own_pid);
        return choice;
    }
    choice.through_input_focus = true;
    choice.app = AppThroughInputFocus(source, root.focus, own_pid);
    return choice;
}

}  // namespace zelta::hook
