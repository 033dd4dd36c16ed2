// The characters the hook posted during one keystroke, typed by the backend's
// thread once the hook has returned.
//
// Thread safety: Push() and Drain() may be called from any thread; neither
// waits for anything but the short internal lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/thread_annotations.h"

namespace zelta::hook::evdev {

class CharQueue {
  public:
    static constexpr std::size_t kCapacity = 4096;

    // Appends a character; one that finds the queue full is dropped.
    void Push(char32_t code) EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        if (count_ < kCapacity) chars_[count_++] = code;
    }
    // Moves every queued character to out (which has room for kCapacity) and
    // returns their number.
    std::size_t Drain(char32_t* out) EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        std::size_t n = count_;
        for (std::size_t i = 0; i < n; ++i) out[i] = chars_[i];
        count_ = 0;
        return n;
    }

  private:
    Mutex mutex_;
    std::array<char32_t, kCapacity> chars_ GUARDED_BY(mutex_){};
    std::size_t count_ GUARDED_BY(mutex_) = 0;
};

}  // namespace zelta::hook::evdev
