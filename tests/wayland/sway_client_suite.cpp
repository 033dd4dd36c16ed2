/*
 * Counts entries in the test client's records and starts that client on a given compositor: the
 * compositor's socket and folder go into the child's environment, the report folder into its
 * arguments, and its output beside its records.
 */
#include "tests/wayland/sway_client_suite.h"

namespace zelta::wayland::testing {

int Count(const std::string& text, const std::string& line) {
    int count = 0;
    // Steps one character past each match, so overlapping ones count too: "aa" stands twice in
    // "aaa".
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++count;
    }
    return count;
}

std::vector<std::string> Session(const PrivateCompositor& compositor) {
    return {"WAYLAND_DISPLAY=" + compositor.Socket(), "XDG_RUNTIME_DIR=" + compositor.Folder(),
            "LSAN_OPTIONS=suppressions=" ZELTA_SOURCE_DIR_DEFAULT "/tests/wayland/lsan.supp"};
}

std::unique_ptr<app::testing::ChildProcess> StartClient(const PrivateCompositor& compositor,
                                                        const zelta::testing::ScratchFolder& report,
                                                        const std::string& app_id) {
    return std::make_unique<app::testing::ChildProcess>(
        ZELTA_WAYLAND_CLIENT,
        std::vector<std::string>{"--report", report.path().string(), "--app-id", app_id},
        Session(compositor), (report.path() / "client").string());
}

}  // namespace zelta::wayland::testing
