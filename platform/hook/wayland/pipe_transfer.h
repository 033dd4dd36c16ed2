// Bounded transfers over the pipes of a clipboard: reading what another
// client writes until it closes its end, and writing ours to a reader. Each
// ends by its deadline, so an owner that never writes or never closes, or a
// reader that never reads, never hangs the caller.
//
// Thread safety: none needed; each call uses only its own descriptor. A
// write blocks SIGPIPE on the calling thread for its duration only.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace zelta::hook::wayland {

using TransferClock = std::chrono::steady_clock;

enum class Transfer {
    kDone,      // read to the end of file, or everything written
    kTimedOut,  // the deadline passed first
    kTooLarge,  // more than the limit came (reading)
    kFailed,    // a read or write failed (the reader closed its end: EPIPE)
};

// Appends what fd gives to bytes until the end of file. On kTooLarge bytes
// holds limit + 1 bytes or fewer more than it held; on any result but kDone
// its new content is to be dropped. REQUIRES: fd is O_NONBLOCK.
Transfer ReadToEnd(int fd, std::string& bytes, std::size_t limit,
                   TransferClock::time_point deadline);

// Writes all of bytes to fd. A reader that closed its end ends the write
// with kFailed, never with SIGPIPE. REQUIRES: fd is O_NONBLOCK.
Transfer WriteAll(int fd, const std::string& bytes, TransferClock::time_point deadline);

}  // namespace zelta::hook::wayland
