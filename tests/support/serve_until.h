// Waiting in tests for what a window system does in its own time.
#pragma once

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace zelta::testing {

// Serves events until check() holds; false when it did not within a minute
// (a hang, not a measure of speed: a loaded machine may take seconds).
template <typename Check>
bool ServeUntil(Check check) {
    for (int i = 0; i < 6000 && !check(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return check();
}

}  // namespace zelta::testing
