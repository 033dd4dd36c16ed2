/*
 * Works out which key grabs to drop and make by comparing those held with a plan spread over the
 * keyboards, and keeps the pending flags and deadlines for applying grabs, reading the layout and
 * binding codes. Changes set a flag and perhaps a deadline, which DueAt and NextDeadline read
 * without altering. TakeDue clears only the layout and binding flags; grab work stays due until
 * GrabsApplied and TakeDevicesChanged are called as well.
 */
#include "platform/hook/x11/event_selection.h"

#include <algorithm>

namespace zelta::hook {

bool IsPhysicalKeyboard(bool slave_keyboard, bool enabled, std::string_view name) {
    return slave_keyboard && enabled && name.find("XTEST") == std::string_view::npos;
}

GrabChanges DiffGrabs(const std::map<GrabKey, HeldGrab>& held, const std::vector<int>& keyboards,
                      const std::vector<KeyGrab>& plan) {
    std::map<GrabKey, const KeyGrab*> next;
    for (int device : keyboards) {
        // A key code planned twice keeps its later entry.
        for (const KeyGrab& grab : plan) next[{device, grab.keycode}] = &grab;
    }
    GrabChanges changes;
    for (const auto& [key, grab] : held) {
        auto want = next.find(key);
        if (want == next.end() ||
            !(HeldGrab{want->second->any_modifier, want->second->states} == grab)) {
            // Walking held in key order leaves this list sorted, which the binary search below
            // relies on.
            changes.ungrab.push_back(key);
        }
    }
    for (const auto& [key, grab] : next) {
        bool kept = held.count(key) &&
                    !std::binary_search(changes.ungrab.begin(), changes.ungrab.end(), key);
        // A grab held with states {0} but planned with {0, 2} lands in both lists.
        if (!kept) changes.grab.emplace_back(key, grab);
    }
    return changes;
}

void SelectionSchedule::Start(Time now) {
    started_ = now;
    binding_changed_ = false;
    grabs_changed_ = true;
    grabs_at_once_ = true;
    devices_changed_ = true;
    mapping_changed_ = false;
}

void SelectionSchedule::GrabsChanged(Time now, bool at_once) {
    // Only the first change of a burst sets the deadline: changes at 0 and 15 ms are both due at
    // 20 ms.
    if (!grabs_changed_) grabs_due_ = now + kGrabDebounce;
    grabs_changed_ = true;
    grabs_at_once_ = grabs_at_once_ || at_once;
}

void SelectionSchedule::MappingChanged(Time now) {
    if (!mapping_changed_) mapping_due_ = now + kMappingDebounce;
    mapping_changed_ = true;
}

void SelectionSchedule::BindingChanged(Time now) {
    binding_changed_ = true;
    // With a start at 0, a change at 200 ms is due at 600 ms, one at 900 ms at once.
    binding_due_ = std::max(now, started_ + kFirstBindDelay);
}

SelectionSchedule::Work SelectionSchedule::DueAt(Time now) const {
    Work work;
    work.grabs = (grabs_changed_ && (grabs_at_once_ || now >= grabs_due_)) || devices_changed_;
    work.mapping = mapping_changed_ && now >= mapping_due_;
    work.bind = binding_changed_ && now >= binding_due_;
    return work;
}

SelectionSchedule::Work SelectionSchedule::TakeDue(Time now) {
    Work work = DueAt(now);
    if (work.mapping) mapping_changed_ = false;
    if (work.bind) binding_changed_ = false;
    return work;
}

void SelectionSchedule::GrabsApplied() {
    grabs_changed_ = false;
    grabs_at_once_ = false;
}

bool SelectionSchedule::TakeDevicesChanged() {
    bool changed = devices_changed_;
    devices_changed_ = false;
    return changed;
}

SelectionSchedule::Time SelectionSchedule::NextDeadline(Time now) const {
    if (devices_changed_ || (grabs_changed_ && grabs_at_once_)) return now;
    Time deadline = Time::max();
    if (grabs_changed_) deadline = std::min(deadline, grabs_due_);
    if (mapping_changed_) deadline = std::min(deadline, mapping_due_);
    if (binding_changed_) deadline = std::min(deadline, binding_due_);
    return deadline;
}

}  // namespace zelta::hook
