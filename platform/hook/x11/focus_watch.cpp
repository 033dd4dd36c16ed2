/*
 * Keeps current_ in step with the keyboard focus. Start selects events on the root and reads the
 * focus; Handle drops events that cannot have moved it and otherwise calls Refresh, which lets
 * ChooseFocus question Source and compares the answer with current_. following_input_focus_
 * records which way the focus was found, and Refresh changes the event selection on the root and
 * its children when that way changes. Handle relies on the selections Start makes, so Start has to
 * come first.
 */
#include "platform/hook/x11/focus_watch.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace zelta::hook {

namespace {

// WM_CLASS is read up to this many 32-bit units; the library keeps 255
// bytes of each name.
constexpr std::uint32_t kWmClassUnits = 128;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// A reply, its error freed: a window that is gone is no fault here. The
// error is read through its address, after the reply function has set it.
template <class T>
Reply<T> Take(T* reply, xcb_generic_error_t** error) {
    // Freeing null does nothing, so this serves replies with and without an error. The cleared
    // pointer lets a caller use one error variable for several replies.
    std::free(*error);
    *error = nullptr;
    return Reply<T>(reply);
}

xcb_atom_t AtomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    auto reply = Take(xcb_intern_atom_reply(connection, cookie, &error), &error);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Sends the request without waiting; AtomOf collects the answer. The 0 (only_if_exists) makes the
// server create a name nobody has used yet, so the atom is valid even when a window manager sets
// the property later.
xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

// The first 32-bit item of a property, when it has one.
bool FirstItem(const xcb_get_property_reply_t* reply, std::uint32_t* item) {
    // A property the window lacks comes with format 0 and ends here. On false, item is left as it
    // was, so the callers' fields keep their default 0.
    if (reply == nullptr || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return false;
    std::memcpy(item, xcb_get_property_value(reply), sizeof *item);
    return true;
}

}  // namespace

// The questions of focus_choice.h, each batch sent before any reply is read,
// so that a batch costs one round trip.
class FocusWatch::Source final : public WindowSource {
  public:
    explicit Source(xcb_connection_t* connection)
        : connection_(connection),
          root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root) {
        auto active = AskAtom(connection, "_NET_ACTIVE_WINDOW");
        auto wm_state = AskAtom(connection, "WM_STATE");
        auto pid = AskAtom(connection, "_NET_WM_PID");
        active_ = AtomOf(connection, active);
        wm_state_ = AtomOf(connection, wm_state);
        pid_ = AtomOf(connection, pid);
    }

    xcb_connection_t* connection() const { return connection_; }
    xcb_atom_t active_atom() const { return active_; }
    XWindow root() const override { return root_; }

    RootFacts Root() override {
        auto active =
            xcb_get_property(connection_, 0, root_, active_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
        auto focus = xcb_get_input_focus(connection_);
        xcb_generic_error_t* error = nullptr;
        auto active_reply = Take(xcb_get_property_reply(connection_, active, &error), &error);
        auto focus_reply = Take(xcb_get_input_focus_reply(connection_, focus, &error), &error);
        RootFacts facts;
        // has_active is true for a property that holds 0 as well; telling 0 apart is left to
        // ChooseFocus.
        facts.has_active = FirstItem(active_reply.get(), &facts.active);
        if (focus_reply) facts.focus = focus_reply->focus;
        return facts;
    }

    std::vector<WindowFacts> Facts(const std::vector<XWindow>& windows) override {
        struct Asked {
            xcb_query_tree_cookie_t tree;
            xcb_get_property_cookie_t wm_state, wm_class, pid;
        };
        std::vector<Asked> asked;
        asked.reserve(windows.size());
        for (XWindow window : windows) {
            // WM_STATE is asked with length 0, since only its type matters. WM_CLASS gets 128
            // units, 512 bytes: two names of 255 bytes with a terminator each. _NET_WM_PID is
            // asked as CARDINAL; a property of another type comes back without a value, so
            // FirstItem refuses it.
            asked.push_back(
                {xcb_query_tree(connection_, window),
                 xcb_get_property(connection_, 0, window, wm_state_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                  0),
                 xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS,
                                  XCB_GET_PROPERTY_TYPE_ANY, 0, kWmClassUnits),
                 xcb_get_property(connection_, 0, window, pid_, XCB_ATOM_CARDINAL, 0, 1)});
        }
        std::vector<WindowFacts> facts;
        facts.reserve(windows.size());
        // One entry per window, gone or not, so index i of the result belongs to index i of
        // windows.
        for (const Asked& question : asked)
            facts.push_back(
                Answer(question.tree, question.wm_state, question.wm_class, question.pid));
        return facts;
    }

  private:
    // Every reply is read, also those of a window found gone, so none is
    // left behind in the connection.
    WindowFacts Answer(xcb_query_tree_cookie_t tree_cookie, xcb_get_property_cookie_t state_cookie,
                       xcb_get_property_cookie_t class_cookie,
                       xcb_get_property_cookie_t pid_cookie) {
        xcb_generic_error_t* error = nullptr;
        auto tree = Take(xcb_query_tree_reply(connection_, tree_cookie, &error), &error);
        auto state = Take(xcb_get_property_reply(connection_, state_cookie, &error), &error);
        auto wm_class = Take(xcb_get_property_reply(connection_, class_cookie, &error), &error);
        auto pid = Take(xcb_get_property_reply(connection_, pid_cookie, &error), &error);
        WindowFacts facts;
        // The tree reply alone decides whether the window exists. The other three can still be
        // null when it is destroyed between two requests, hence their own tests below.
        if (!tree) return facts;
        facts.exists = true;
        facts.parent = tree->parent;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // The list lies inside the reply, which is freed on return, so it is copied.
        facts.children.assign(children, children + xcb_query_tree_children_length(tree.get()));
        facts.has_wm_state = state && state->type != XCB_ATOM_NONE;
        if (wm_class && wm_class->type != XCB_ATOM_NONE && wm_class->format == 8) {
            facts.has_wm_class = true;
            // The length is passed because a zero byte separates the two names, where a plain C
            // string would stop.
            facts.wm_class.assign(
                static_cast<const char*>(xcb_get_property_value(wm_class.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(wm_class.get())));
        }
        facts.has_pid = FirstItem(pid.get(), &facts.pid);
        return facts;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    xcb_atom_t wm_state_ = XCB_ATOM_NONE;
    xcb_atom_t pid_ = XCB_ATOM_NONE;
};

// This is the connection Xlib itself uses. Event masks belong to a client, so what is selected
// through xcb here arrives among the same client's events.
FocusWatch::FocusWatch(Display* display, std::uint32_t own_pid)
    : source_(std::make_unique<Source>(XGetXCBConnection(display))), own_pid_(own_pid) {
    active_atom_ = source_->active_atom();
}

FocusWatch::~FocusWatch() = default;

void FocusWatch::Start() {
    following_input_focus_ = false;
    current_ = FocusedApp{};
    // Selecting before reading leaves no gap: a change before the read is in its answer, a later
    // one raises an event.
    SelectOnRoot(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE, 0);
    Refresh();
}

bool FocusWatch::Handle(const XEvent& event) {
    switch (event.type) {
        case PropertyNotify:
            // Refresh stands last in the chain, so it runs only for the right window and atom.
            // Deleting the property raises PropertyNotify too, so its removal also leads to a new
            // read.
            return event.xproperty.window == source_->root() &&
                   event.xproperty.atom == active_atom_ && Refresh();
        case FocusIn:
            // A grab moves no focus; nor does the pointer under PointerRoot.
            if (!following_input_focus_ || event.xfocus.mode == NotifyGrab ||
                event.xfocus.mode == NotifyUngrab || event.xfocus.detail == NotifyPointer)
                return false;
            return Refresh();
        case CreateNotify:
            if (!following_input_focus_ || event.xcreatewindow.parent != source_->root())
                return false;
            SelectFocusOn(static_cast<XWindow>(event.xcreatewindow.window));
            // It may have taken the focus before it was selected.
            return Refresh();
        case ReparentNotify:
            // A window that leaves the root is announced as well, but with another parent; only
            // one that arrives as a top-level is selected.
            if (!following_input_focus_ || event.xreparent.parent != source_->root()) return false;
            SelectFocusOn(static_cast<XWindow>(event.xreparent.window));
            return Refresh();
        default:
            return false;
    }
}

bool FocusWatch::Refresh() {
    FocusChoice choice = ChooseFocus(*source_, own_pid_);
    // Only a change of way touches the selections; otherwise each refresh would list and reselect
    // all top-level windows.
    if (choice.through_input_focus != following_input_focus_) {
        FollowInputFocus(choice.through_input_focus);
        // The focus may have moved before the top-level windows were selected.
        if (choice.through_input_focus) choice = ChooseFocus(*source_, own_pid_);
    }
    // The comparison is by names and own, not by window: a move between two windows with the same
    // WM_CLASS strings and the same own returns false.
    if (choice.app == current_) return false;
    current_ = std::move(choice.app);
    return true;
}

void FocusWatch::FollowInputFocus(bool follow) {
    following_input_focus_ = follow;
    // Substructure first: a top-level made after the listing is announced.
    if (follow) SelectOnRoot(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, 0);
    if (!follow) SelectOnRoot(0, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    xcb_connection_t* connection = source_->connection();
    xcb_generic_error_t* error = nullptr;
    auto tree =
        Take(xcb_query_tree_reply(connection, xcb_query_tree(connection, source_->root()), &error),
             &error);
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    int count = xcb_query_tree_children_length(tree.get());
    std::uint32_t mask = follow ? XCB_EVENT_MASK_FOCUS_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    for (int i = 0; i < count; ++i) {
        // A child may be destroyed after the listing. The checked form ties the error to this
        // cookie, and discarding it keeps it out of the event queue, from where Xlib would pass it
        // to its error handler.
        auto cookie =
            xcb_change_window_attributes_checked(connection, children[i], XCB_CW_EVENT_MASK, &mask);
        xcb_discard_reply(connection, cookie.sequence);
    }
}

void FocusWatch::SelectOnRoot(std::uint32_t add, std::uint32_t remove) {
    xcb_connection_t* connection = source_->connection();
    xcb_generic_error_t* error = nullptr;
    auto attributes =
        Take(xcb_get_window_attributes_reply(
                 connection, xcb_get_window_attributes(connection, source_->root()), &error),
             &error);
    // your_event_mask is what this client already selects. With property and focus changes
    // selected (0x600000), adding SubstructureNotify (0x80000) gives 0x680000, and removing it
    // later gives 0x600000 again. Removal is applied last, so it wins over add.
    std::uint32_t mask = ((attributes ? attributes->your_event_mask : 0u) | add) & ~remove;
    xcb_change_window_attributes(connection, source_->root(), XCB_CW_EVENT_MASK, &mask);
}

// The window may be gone already: its error is discarded, not reported.
void FocusWatch::SelectFocusOn(XWindow window) {
    xcb_connection_t* connection = source_->connection();
    std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    auto cookie =
        xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_discard_reply(connection, cookie.sequence);
}

}  // namespace zelta::hook
