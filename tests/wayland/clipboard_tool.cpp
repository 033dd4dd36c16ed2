// zelta-clipboard-tool: the seat's clipboard for tests, through the
// compositor's clipboard control (zwlr_data_control_manager_v1), as a
// clipboard manager would reach it.
//
//   zelta-clipboard-tool own REPORT [--silent] TYPE FILE [TYPE FILE ...]
//       sets the clipboard to the files' bytes in those MIME types and
//       serves it; writes "set" to REPORT once the compositor took it and
//       "cancelled" when another program replaced it (then it ends, exit 0).
//       --silent: an owner that never answers, which takes every request
//       and neither writes nor closes the pipe. Ends on SIGTERM.
//   zelta-clipboard-tool read DIR
//       writes the clipboard's MIME types, a line each in the order offered,
//       to DIR/types and the bytes of the Nth to DIR/N; "empty" to DIR/types
//       when the clipboard is empty. Exit 0 when all was read.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// This bounds one wait for more data, not the whole transfer: Read starts it again before each
// chunk, so a slow owner that keeps writing is still read to the end.
constexpr int kReadWaitMs = 10000;  // a hang, not a speed

// One instance lives in main for the whole run, and its address is the data pointer of the
// registry, source, device and offer listeners. They only record what arrives; Own and Read act on
// it after a roundtrip or dispatch has run them.
struct Tool {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    std::vector<std::pair<std::string, std::string>> items;  // own: type, bytes
    bool silent = false;
    bool cancelled = false;
    std::vector<int> held;  // the silent owner's pipes, never written
    // Null means an empty clipboard, and Read reports it so.
    zwlr_data_control_offer_v1* selection = nullptr;
    // The MIME types of the newest offer, gathered before it is known whether that offer is the
    // clipboard.
    std::vector<std::string> pending;
    std::vector<std::string> types;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto& tool = *static_cast<Tool*>(data);
    // The first seat announced is kept and later ones are passed over. Both objects are bound at
    // version 1, so the compositor sends no events added in later versions.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && tool.seat == nullptr) {
        tool.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        tool.manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// The descriptor is this process's own once the event is delivered. Closing it is what tells the
// reader that the data has ended, so a type that matches no item gives the reader an empty result,
// not a wait.
void OnSend(void* data, zwlr_data_control_source_v1*, const char* type, int fd) {
    auto& tool = *static_cast<Tool*>(data);
    if (tool.silent) {
        // Keeping the descriptor open matters: if it were closed, the reader would see an end of
        // file and take the answer for an empty one. The pipes stay open until the process ends.
        tool.held.push_back(fd);
        return;
    }
    for (const auto& [offered, bytes] : tool.items) {
        if (offered != type) continue;
        std::size_t done = 0;
        // A pipe may take just part of a write, so done marks where the next one starts: if 65536
        // of 100000 bytes went through, the next write offers the remaining 34464. A reader that
        // has gone makes write fail, which ends the loop.
        while (done < bytes.size()) {
            const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
            if (count <= 0) break;
            done += static_cast<std::size_t>(count);
        }
    }
    close(fd);
}
void OnCancelled(void* data, zwlr_data_control_source_v1*) {
    // Nothing more is done here, since this runs inside the dispatch in Own, whose loop checks the
    // flag as soon as that dispatch returns.
    static_cast<Tool*>(data)->cancelled = true;
}
const zwlr_data_control_source_v1_listener kSourceListener{OnSend, OnCancelled};

void OnOfferType(void* data, zwlr_data_control_offer_v1*, const char* type) {
    static_cast<Tool*>(data)->pending.emplace_back(type);
}
const zwlr_data_control_offer_v1_listener kOfferListener{OnOfferType};

// The protocol introduces an offer here, then sends its types, and then names it in a selection
// event. The listener has to be attached now, before the type events are dispatched, and pending
// is emptied so that types of an earlier offer don't mix in.
void OnDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto& tool = *static_cast<Tool*>(data);
    tool.pending.clear();
    zwlr_data_control_offer_v1_add_listener(offer, &kOfferListener, &tool);
}
void OnSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto& tool = *static_cast<Tool*>(data);
    tool.selection = offer;
    // The types are copied because the next offer clears pending, even when that offer doesn't
    // become the clipboard. A null offer means that the clipboard was emptied.
    tool.types = offer != nullptr ? tool.pending : std::vector<std::string>{};
}
void OnFinished(void*, zwlr_data_control_device_v1*) {}
// The primary selection came with version 2 of the protocol; the listener has a slot for it, but
// at version 1 the event isn't sent.
void OnPrimary(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
const zwlr_data_control_device_v1_listener kDeviceListener{OnDataOffer, OnSelection, OnFinished,
                                                           OnPrimary};

// Needs two roundtrips: the first collects the globals, without which no device can be made, and
// the second brings the device's first events. After it, selection and types hold the clipboard as
// it stood at connection, which is what Read works from.
bool Connect(Tool& tool) {
    tool.display = wl_display_connect(nullptr);
    if (tool.display == nullptr) return false;
    wl_registry* registry = wl_display_get_registry(tool.display);
    wl_registry_add_listener(registry, &kRegistryListener, &tool);
    wl_display_roundtrip(tool.display);
    if (tool.seat == nullptr || tool.manager == nullptr) return false;
    tool.device = zwlr_data_control_manager_v1_get_data_device(tool.manager, tool.seat);
    zwlr_data_control_device_v1_add_listener(tool.device, &kDeviceListener, &tool);
    return wl_display_roundtrip(tool.display) >= 0;
}

// Reads in binary, so no byte is translated; a file that can't be opened gives an empty string.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int Own(Tool& tool, const std::string& report) {
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(tool.manager);
    zwlr_data_control_source_v1_add_listener(source, &kSourceListener, &tool);
    // The types must be offered before set_selection; the protocol makes a later offer on the same
    // source an error.
    for (const auto& item : tool.items) {
        zwlr_data_control_source_v1_offer(source, item.first.c_str());
    }
    zwlr_data_control_device_v1_set_selection(tool.device, source);
    // The roundtrip returns once the compositor has handled the requests before it, so "set" isn't
    // reported for a request still waiting in the buffer.
    if (wl_display_roundtrip(tool.display) < 0) return 1;
    // Appending keeps both lines in the report. The temporary stream closes at the end of the
    // statement, so a test watching the file sees the line at once.
    std::ofstream(report, std::ios::app) << "set\n";
    while (!tool.cancelled) {
        // Blocks until events come and runs OnSend and OnCancelled from here, so requests are
        // served one after another on this thread.
        if (wl_display_dispatch(tool.display) < 0) return 1;
    }
    std::ofstream(report, std::ios::app) << "cancelled\n";
    return 0;
}

int Read(Tool& tool, const std::string& dir) {
    if (tool.selection == nullptr) {
        std::ofstream(dir + "/types") << "empty\n";
        return 0;
    }
    std::string list;
    for (std::size_t i = 0; i < tool.types.size(); ++i) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return 1;
        zwlr_data_control_offer_v1_receive(tool.selection, tool.types[i].c_str(), ends[1]);
        // The receive request waits in the client's buffer until it is flushed; without this the
        // owner wouldn't be asked and the poll below would run out.
        wl_display_flush(tool.display);
        // Our copy of the write end must go, or the pipe would still have a writer after the owner
        // closes its own and read would not come to an end of file.
        close(ends[1]);
        std::string bytes;
        char buffer[65536];
        for (;;) {
            pollfd readable{ends[0], POLLIN, 0};
            // A writer that closes also wakes poll, and the read then returns 0, which ends this
            // type. A timeout or an error fails the whole command.
            if (poll(&readable, 1, kReadWaitMs) <= 0) return 1;
            const ssize_t count = read(ends[0], buffer, sizeof buffer);
            if (count < 0) return 1;
            if (count == 0) break;
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        close(ends[0]);
        std::ofstream(dir + "/" + std::to_string(i), std::ios::binary) << bytes;
        list += tool.types[i] + "\n";
    }
    // Written last, so the list appears after the bytes of the types it names.
    std::ofstream(dir + "/types") << list;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that closes its pipe early would otherwise kill the owner by signal; ignored, the
    // signal becomes a failed write that OnSend handles.
    signal(SIGPIPE, SIG_IGN);
    Tool tool;
    const std::string command = argc > 2 ? argv[1] : "";
    int next = 3;
    if (command == "own" && next < argc && std::strcmp(argv[next], "--silent") == 0) {
        tool.silent = true;
        ++next;
    }
    // Takes arguments in pairs and leaves a lone last TYPE unread. With "own R text/plain a.txt
    // image/png", argc is 6 and next goes from 3 to 5 and stops, so the check below finds 5
    // instead of 6 and prints the usage.
    for (; command == "own" && next + 1 < argc; next += 2) {
        tool.items.emplace_back(argv[next], ReadWhole(argv[next + 1]));
    }
    if ((command != "own" && command != "read") || next != (command == "own" ? argc : 3)) {
        std::fprintf(
            stderr, "usage: zelta-clipboard-tool own REPORT [--silent] TYPE FILE ... | read DIR\n");
        return 2;
    }
    if (!Connect(tool)) {
        std::fprintf(stderr, "zelta-clipboard-tool: no compositor with clipboard control\n");
        return 1;
    }
    return command == "own" ? Own(tool, argv[2]) : Read(tool, argv[2]);
}
