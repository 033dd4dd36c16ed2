/*
 * Holds one process-wide reporter for failed writes, created on first use, and passes it the
 * file's name; while it is empty, the notice goes to standard error instead.
 */
#include "config/write_failure.h"

#include <cstdio>
#include <utility>

namespace zelta::config {

namespace {

WriteFailureReporter& Installed() {
    static WriteFailureReporter reporter;
    return reporter;
}

}  // namespace

WriteFailureReporter SetWriteFailureReporter(WriteFailureReporter reporter) {
    return std::exchange(Installed(), std::move(reporter));
}

void NoticeWriteFailure(const char* file) {
    if (Installed()) {
        Installed()(file);
        return;
    }
    std::fprintf(stderr, "zelta: could not write to %s (write protected, or a bad path?)\n", file);
}

}  // namespace zelta::config
