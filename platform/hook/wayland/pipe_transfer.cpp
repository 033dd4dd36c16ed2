/*
 * Moves bytes over non-blocking descriptors by trying the read or write first and polling only
 * after EAGAIN. Both loops share one wait, which turns a passed deadline or a failed poll into the
 * result they return, and both go on after EINTR. The writing side also keeps a signal guard alive
 * for its whole loop and tells it when EPIPE came.
 */
#include "platform/hook/wayland/pipe_transfer.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace zelta::hook::wayland {
namespace {

// Never negative, since poll takes a negative timeout as no timeout at all; 0 makes it look once
// and return. The cast drops fractions, so 900 microseconds left also give 0.
int MillisecondsUntil(TransferClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TransferClock::now())
            .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for events; false at the deadline or on an error.
bool WaitReady(int fd, short events, TransferClock::time_point deadline, Transfer& result) {
    for (;;) {
        pollfd ready{fd, events, 0};
        // The time left is worked out again on each turn, so interrupted waits do not add up past
        // the deadline.
        const int count = poll(&ready, 1, MillisecondsUntil(deadline));
        if (count > 0) return true;
        if (count < 0 && errno == EINTR) continue;
        result = count == 0 ? Transfer::kTimedOut : Transfer::kFailed;
        return false;
    }
}

// SIGPIPE blocked while it lives; one raised meanwhile by our writes is
// taken off again, so that it never reaches the process.
class PipeSignalBlock {
  public:
    PipeSignalBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was pending before is not ours to take and stays pending.
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalBlock() {
        // Must come before the old mask returns, or the pending signal would be delivered then.
        // The zero timeout takes it without waiting.
        if (broke_ && !was_pending_) {
            const timespec now{};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void Broke() { broke_ = true; }

  private:
    sigset_t pipe_;
    sigset_t old_;
    bool was_pending_ = false;
    bool broke_ = false;
};

}  // namespace

Transfer ReadToEnd(int fd, std::string& bytes, std::size_t limit,
                   TransferClock::time_point deadline) {
    const std::size_t start = bytes.size();
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0) return Transfer::kDone;
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
            // Only new bytes count: with 5 held before and a limit of 10, a total of 15 passes and
            // 16 is too many.
            if (bytes.size() - start > limit) return Transfer::kTooLarge;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return Transfer::kFailed;
        Transfer result = Transfer::kDone;
        if (!WaitReady(fd, POLLIN, deadline, result)) return result;
    }
}

Transfer WriteAll(int fd, const std::string& bytes, TransferClock::time_point deadline) {
    PipeSignalBlock block;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EPIPE) block.Broke();
        if (count < 0 && errno != EAGAIN) return Transfer::kFailed;
        Transfer result = Transfer::kDone;
        if (!WaitReady(fd, POLLOUT, deadline, result)) return result;
    }
    return Transfer::kDone;
}

}  // namespace zelta::hook::wayland
