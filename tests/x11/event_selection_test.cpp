#include "platform/hook/x11/event_selection.h"

#include <gtest/gtest.h>

namespace zelta::hook {
namespace {

using Schedule = SelectionSchedule;
using Work = Schedule::Work;
using std::chrono::milliseconds;

Schedule::Time At(int ms) {
    return Schedule::Time{} + std::chrono::hours(1) + milliseconds(ms);
}

TEST(IsPhysicalKeyboard, OnlyEnabledSlaveKeyboardsThatAreNotXTest) {
    EXPECT_TRUE(IsPhysicalKeyboard(true, true, "AT Translated Set 2 keyboard"));
    EXPECT_FALSE(IsPhysicalKeyboard(true, false, "AT Translated Set 2 keyboard"));
    EXPECT_FALSE(IsPhysicalKeyboard(false, true, "Virtual core keyboard"));
    EXPECT_FALSE(IsPhysicalKeyboard(true, true, "Virtual core XTEST keyboard"));
}

// Each case starts from a schedule that has done its start-up work at 0 ms,
// then sees its events; then what is due at a moment, and the deadline.
TEST(SelectionSchedule, WhatFallsDueAndWhen) {
    enum Kind { kGrabs, kGrabsAtOnce, kMapping, kDevices, kApplied, kTake };
    constexpr int kNever = -1;
    struct Event {
        Kind kind;
        int ms;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        int at_ms;
        Work due;
        int deadline_ms;  // of NextDeadline(At(at_ms)); kNever for none
    };
    const Case cases[] = {
        {"nothing pending: no deadline", {}, 250, {}, kNever},
        {"nothing even much later", {}, 3'600'000, {}, kNever},
        {"grabs from the hook's side wait for the debounce", {{kGrabs, 10}}, 29, {}, 30},
        {"and are due once it has passed", {{kGrabs, 10}}, 30, {true, false}, 30},
        {"a burst is timed from its first change",
         {{kGrabs, 10}, {kGrabs, 25}},
         30,
         {true, false},
         30},
        {"grabs changed while a key is handled are due at once",
         {{kGrabsAtOnce, 10}},
         10,
         {true, false},
         10},
        {"an earlier debounced change is then due at once too",
         {{kGrabs, 10}, {kGrabsAtOnce, 12}},
         12,
         {true, false},
         12},
        {"applied grabs are due no more", {{kGrabs, 10}, {kApplied, 15}}, 40, {}, kNever},
        {"a change of devices regrabs at once", {{kDevices, 10}}, 10, {true, false}, 10},
        {"a new layout waits for its debounce", {{kMapping, 10}}, 159, {}, 160},
        {"a burst of layouts is timed from the first",
         {{kMapping, 10}, {kMapping, 100}},
         160,
         {false, true},
         160},
        {"a layout read is due no more", {{kMapping, 10}, {kTake, 160}}, 200, {}, kNever},
        {"the earliest deadline wins", {{kMapping, 10}, {kGrabs, 20}}, 21, {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Schedule schedule;
        schedule.Start(At(0));
        schedule.TakeDue(At(0));
        schedule.TakeDevicesChanged();
        schedule.GrabsApplied();
        for (const Event& event : c.events) {
            switch (event.kind) {
                case kGrabs:
                    schedule.GrabsChanged(At(event.ms), false);
                    break;
                case kGrabsAtOnce:
                    schedule.GrabsChanged(At(event.ms), true);
                    break;
                case kMapping:
                    schedule.MappingChanged(At(event.ms));
                    break;
                case kDevices:
                    schedule.DevicesChanged();
                    break;
                case kApplied:
                    schedule.GrabsApplied();
                    break;
                case kTake:
                    schedule.TakeDue(At(event.ms));
                    break;
            }
        }
        Work due = schedule.DueAt(At(c.at_ms));
        EXPECT_EQ(due.grabs, c.due.grabs);
        EXPECT_EQ(due.mapping, c.due.mapping);
        EXPECT_EQ(schedule.NextDeadline(At(c.at_ms)),
                  c.deadline_ms == kNever ? Schedule::Time::max() : At(c.deadline_ms));
    }
}

TEST(SelectionSchedule, StartDoesEverythingAtOnce) {
    Schedule schedule;
    schedule.MappingChanged(At(0));
    schedule.Start(At(5));
    EXPECT_EQ(schedule.DueAt(At(5)), (Work{true, false}));
    EXPECT_TRUE(schedule.GrabsAtOnce());
    EXPECT_EQ(schedule.NextDeadline(At(5)), At(5));
    EXPECT_TRUE(schedule.TakeDevicesChanged());
    EXPECT_FALSE(schedule.TakeDevicesChanged());
    schedule.GrabsApplied();
    EXPECT_FALSE(schedule.GrabsAtOnce());
    EXPECT_EQ(schedule.TakeDue(At(5)), (Work{false, false}));
    // Then nothing is ever due by itself: the loop waits for events.
    EXPECT_EQ(schedule.DueAt(At(400)), (Work{false, false}));
    EXPECT_EQ(schedule.NextDeadline(At(400)), Schedule::Time::max());
}

// Binding spare codes changes the keyboard mapping, which every client reads
// again: not while a program that starts with its window is being shown.
TEST(SelectionSchedule, SpareCodesAreBoundOnlyAfterTheFirstDelay) {
    const int delay = static_cast<int>(Schedule::kFirstBindDelay.count());
    struct Case {
        const char* name;
        int changed_ms;  // BindingChanged, the start being at 0 ms
        int due_ms;
    };
    const Case cases[] = {
        {"the start's characters wait for the delay", 0, delay},
        {"a change during the delay waits for its end", delay / 2, delay},
        {"a change after it is due at once", delay + 100, delay + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Schedule schedule;
        schedule.Start(At(0));
        schedule.TakeDevicesChanged();
        schedule.GrabsApplied();
        schedule.BindingChanged(At(c.changed_ms));
        EXPECT_EQ(schedule.NextDeadline(At(c.changed_ms)), At(c.due_ms));
        EXPECT_FALSE(schedule.DueAt(At(c.due_ms - 1)).bind);
        EXPECT_EQ(schedule.TakeDue(At(c.due_ms)), (Work{false, false, true}));
        // Taken: nothing is left to bind until the next change.
        EXPECT_EQ(schedule.DueAt(At(c.due_ms + 1000)), Work{});
        EXPECT_EQ(schedule.NextDeadline(At(c.due_ms)), Schedule::Time::max());
    }
}

KeyGrab Plan(std::uint8_t keycode, std::vector<unsigned> states) {
    KeyGrab grab;
    grab.keycode = keycode;
    grab.states = std::move(states);
    grab.state_index.assign(grab.states.size(), 0);
    return grab;
}

// Only what changed is grabbed and let go of, on every keyboard; a grab held
// only in part is let go of and tried again.
TEST(DiffGrabs, OnlyWhatChanged) {
    std::vector<KeyGrab> plan = {Plan(38, {0, 16}), Plan(39, {1})};
    KeyGrab every;
    every.keycode = 40;
    every.any_modifier = true;
    plan.push_back(every);

    std::map<GrabKey, HeldGrab> held = {
        {{3, 38}, {false, {0, 16}}},  // as planned: kept
        {{3, 39}, {false, {2}}},      // other states: redone
        {{3, 41}, {false, {0}}},      // no longer planned: let go
        {{4, 38}, {false, {0}}},      // granted in part: redone
        {{5, 38}, {false, {0, 16}}},  // a keyboard that went: let go
    };
    GrabChanges changes = DiffGrabs(held, {3, 4}, plan);
    EXPECT_EQ(changes.ungrab, (std::vector<GrabKey>{{3, 39}, {3, 41}, {4, 38}, {5, 38}}));
    std::vector<GrabKey> grabbed;
    for (const auto& [key, grab] : changes.grab) {
        grabbed.push_back(key);
        EXPECT_EQ(grab->keycode, key.keycode);
    }
    EXPECT_EQ(grabbed, (std::vector<GrabKey>{{3, 39}, {3, 40}, {4, 38}, {4, 39}, {4, 40}}));

    EXPECT_TRUE(DiffGrabs({}, {}, plan).grab.empty());
    GrabChanges none = DiffGrabs({{{3, 38}, {false, {0, 16}}}}, {3}, {Plan(38, {0, 16})});
    EXPECT_TRUE(none.ungrab.empty());
    EXPECT_TRUE(none.grab.empty());
}

}  // namespace
}  // namespace zelta::hook
