/*
 * Carries a process signal into the Qt event loop: OnSignal writes one byte to a pipe, the
 * notifier wakes on it, and Drain empties the pipe and emits terminationRequested.
 */
#include "editor/startup/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace zelta::app {

namespace {

int pipe_ends[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(pipe_ends[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Non-blocking, so a full pipe cannot stall the handler and Drain's loop ends once the pipe is
    // empty.
    if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_ends[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::Drain);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // Handlers go first, so none writes to a closed descriptor.
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
    notifier_.reset();
    for (int& end : pipe_ends) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void TerminationSignals::Drain() {
    char bytes[16];
    while (::read(pipe_ends[0], bytes, sizeof bytes) > 0) {
    }
    emit terminationRequested();
}

}  // namespace zelta::app
