// Which window has the focus, from scripts of a compositor's window events:
// one table of cases, each a list of events and the focus after the last.
#include "platform/hook/wayland/toplevel_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelta::hook::wayland {
namespace {

// Names the ToplevelList call that Apply makes for an event; kActivated and kDeactivated both end
// in SetActivated, with true and with false.
enum class Kind { kAdd, kAppId, kActivated, kDeactivated, kDone, kRemove };

struct Event {
    Kind kind;
    ToplevelList::Id id;
    // Read for kAppId alone; the default lets the other events be written short, as in {kOn, 1}.
    const char* app_id = "";
};

struct Case {
    const char* name;
    std::vector<Event> events;
    // Compared once, after the last event, so a case that cares about a state in between has to
    // end its script there.
    FocusedToplevel expected;
};

// Each case returns the void call it makes, which leaves the switch without a break. A new Kind
// needs its own case here, or its events would do nothing.
void Apply(ToplevelList& list, const Event& event) {
    switch (event.kind) {
        case Kind::kAdd:
            return list.Add(event.id);
        case Kind::kAppId:
            return list.SetAppId(event.id, event.app_id);
        case Kind::kActivated:
            return list.SetActivated(event.id, true);
        case Kind::kDeactivated:
            return list.SetActivated(event.id, false);
        case Kind::kDone:
            return list.Done(event.id);
        case Kind::kRemove:
            return list.Remove(event.id);
    }
}

constexpr Kind kAdd = Kind::kAdd, kAppId = Kind::kAppId, kOn = Kind::kActivated,
               kOff = Kind::kDeactivated, kDone = Kind::kDone, kRemove = Kind::kRemove;

// Expected where no window has the focus, so the default members of FocusedToplevel have to mean
// exactly that.
const FocusedToplevel kNone{};

// Sets any even for an empty app_id: On("") expects a focused window that never gave an app id.
FocusedToplevel On(const char* app_id) {
    return {.any = true, .app_id = app_id};
}

// The order of activation decides between several activated windows. With 1 and then 2 activated,
// "a state repeated keeps its place" sends kOn for 1 again and still expects "b"; "activated again
// later" puts a kOff and kDone for 1 before that kOn and expects "a".
TEST(ToplevelListTest, FocusFollowsTheEvents) {
    const Case cases[] = {
        {"no window", {}, kNone},
        {"a window not activated", {{kAdd, 1}, {kAppId, 1, "a"}, {kDone, 1}}, kNone},
        {"activated", {{kAdd, 1}, {kAppId, 1, "a"}, {kOn, 1}, {kDone, 1}}, On("a")},
        {"pending until done", {{kAdd, 1}, {kAppId, 1, "a"}, {kOn, 1}}, kNone},
        {"app id pending until done",
         {{kAdd, 1}, {kAppId, 1, "a"}, {kOn, 1}, {kDone, 1}, {kAppId, 1, "b"}},
         On("a")},
        {"app id changed at done",
         {{kAdd, 1}, {kAppId, 1, "a"}, {kOn, 1}, {kDone, 1}, {kAppId, 1, "b"}, {kDone, 1}},
         On("b")},
        {"no app id", {{kAdd, 1}, {kOn, 1}, {kDone, 1}}, On("")},
        {"focus moves",
         {{kAdd, 1},
          {kAppId, 1, "a"},
          {kOn, 1},
          {kDone, 1},
          {kAdd, 2},
          {kAppId, 2, "b"},
          {kDone, 2},
          {kOff, 1},
          {kDone, 1},
          {kOn, 2},
          {kDone, 2}},
         On("b")},
        {"the new one's done first",
         {{kAdd, 1},
          {kAppId, 1, "a"},
          {kOn, 1},
          {kDone, 1},
          {kAdd, 2},
          {kAppId, 2, "b"},
          {kOn, 2},
          {kDone, 2}},
         On("b")},
        {"the last activated wins over an earlier one",
         {{kAdd, 2},
          {kAppId, 2, "b"},
          {kOn, 2},
          {kDone, 2},
          {kAdd, 1},
          {kAppId, 1, "a"},
          {kOn, 1},
          {kDone, 1}},
         On("a")},
        {"activated again later",
         {{kAdd, 1},
          {kAppId, 1, "a"},
          {kOn, 1},
          {kDone, 1},
          {kAdd, 2},
          {kAppId, 2, "b"},
          {kOn, 2},
          {kDone, 2},
          {kOff, 1},
          {kDone, 1},
          {kOn, 1},
          {kDone, 1}},
         On("a")},
        {"a state repeated keeps its place",
         {{kAdd, 1},
          {kAppId, 1, "a"},
          {kOn, 1},
          {kDone, 1},
          {kAdd, 2},
          {kAppId, 2, "b"},
          {kOn, 2},
          {kDone, 2},
          {kOn, 1},
          {kDone, 1}},
         On("b")},
        {"deactivated",
         {{kAdd, 1}, {kAppId, 1, "a"}, {kOn, 1}, {kDone, 1}, {kOff, 1}, {kDone, 1}},
         kNone},
        {"closed while focused",
         {{kAdd, 1}, {kAppId, 1, "a"}, {kOn, 1}, {kDone, 1}, {kRemove, 1}},
         kNone},
        {"closed, another still activated",
         {{kAdd, 1},
          {kAppId, 1, "a"},
          {kOn, 1},
          {kDone, 1},
          {kAdd, 2},
          {kAppId, 2, "b"},
          {kOn, 2},
          {kDone, 2},
          {kRemove, 2}},
         On("a")},
        {"events of unknown windows are ignored",
         {{kAppId, 7, "x"}, {kOn, 7}, {kDone, 7}, {kRemove, 7}},
         kNone},
        {"a window added twice stays one",
         {{kAdd, 1}, {kAppId, 1, "a"}, {kOn, 1}, {kDone, 1}, {kAdd, 1}, {kRemove, 1}},
         kNone},
    };
    // A fresh list for each case lets the scripts reuse the ids 1 and 2 without seeing windows of
    // an earlier case.
    for (const Case& c : cases) {
        ToplevelList list;
        for (const Event& event : c.events) Apply(list, event);
        const FocusedToplevel focused = list.Focused();
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the
        // streamed name tells which one failed.
        EXPECT_EQ(focused.any, c.expected.any) << c.name;
        // Checked for kNone too, so an app id left over from a closed or deactivated window fails
        // the case.
        EXPECT_EQ(focused.app_id, c.expected.app_id) << c.name;
    }
}

}  // namespace
}  // namespace zelta::hook::wayland
