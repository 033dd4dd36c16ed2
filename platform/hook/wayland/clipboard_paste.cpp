/*
 * Pastes text through the Wayland clipboard: it saves what the clipboard holds, offers the text in
 * its place, has the caller send the paste keystroke, waits for a program to read the text and
 * then puts the saved content back. The protocol's listeners run while the wait helpers dispatch
 * events; they only record what happened in the connection, its offers and its sources, and the
 * step-by-step code reads those flags afterwards. After a paste the old content is served from
 * this process, so the owner has to go on dispatching events until another program replaces it. A
 * connection that is lost stays lost; a new object is needed to paste again.
 */
#include "platform/hook/wayland/clipboard_paste.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "platform/hook/wayland/display_wait.h"
#include "platform/hook/wayland/pipe_transfer.h"

namespace zelta::hook::wayland {
namespace {

using Clock = WaitClock;

// The highest version to bind; kDeviceListener has a handler for each device event up to it, the
// primary selection's included.
constexpr std::uint32_t kManagerVersion = 2;
// The same UTF-8 bytes are offered under each of these names, so that a program that asks only for
// one of the old X11 names finds the text too.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "TEXT", "STRING",
                                      "text/plain"};

// A MIME type and its bytes.
using Item = std::pair<std::string, std::string>;

// Surrogates (0xD800 to 0xDFFF) and values above 0x10FFFF have no UTF-8 form.
bool IsScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Codes that are not characters are left out without a report: 0x41, 0xD800, 0xE9 becomes the
// three bytes 41 C3 A9. The result can therefore be empty.
std::string Utf8Of(std::span<const char32_t> text) {
    std::string bytes;
    for (char32_t code : text) {
        if (!IsScalarValue(code)) continue;
        char out[kMaxUtf8Length];
        bytes.append(out, EncodeUtf8(code, out));
    }
    return bytes;
}

std::string Milliseconds(std::chrono::milliseconds span) {
    return std::to_string(span.count()) + " ms";
}

}  // namespace

// Holds the Wayland objects and what the listeners learn. Its address is the listeners' data
// pointer, so it must not move while the connection lives; ClipboardPaste keeps it on the heap for
// its whole life.
struct ClipboardPaste::Connection {
    // A source of ours: what it offers, and what happened to it.
    struct Source {
        // The way from a C callback, which gets only the Source, back to the connection's
        // timeouts.
        Connection* connection = nullptr;
        zwlr_data_control_source_v1* proxy = nullptr;
        std::vector<Item> items;
        bool taken = false;      // a reader got all of one item
        bool cancelled = false;  // another source replaced it
        // WaitUntil watches a single flag, so the handlers set this one together with taken or
        // cancelled.
        bool settled = false;    // either
    };
    // Another client's offer: its MIME types, in the order offered.
    struct Offer {
        zwlr_data_control_offer_v1* proxy = nullptr;
        std::vector<std::string> types;
    };

    explicit Connection(ClipboardOptions chosen) : options(std::move(chosen)) {}
    ~Connection();

    void Connect();
    void FindGlobals();
    PasteResult Paste(std::span<const char32_t> text, const std::function<bool()>& strike);
    // The user's clipboard into saved; false (error says why) when it
    // cannot be saved in full by the deadline.
    bool Save();
    bool SaveItem(const std::string& type, Clock::time_point deadline, std::size_t& total);
    // Makes a source offering items and sets it as the clipboard.
    std::unique_ptr<Source> Offer(std::vector<Item> items);
    // The saved clipboard as the clipboard again (or none).
    PasteResult Restore();
    void DropOffer(zwlr_data_control_offer_v1* offer);
    void ForgetOffers();

    // Counts from the moment of the call, so each wait gets the full timeout and a paste with
    // several round trips can take several times as long.
    Clock::time_point Deadline() const { return Clock::now() + options.timeout; }
    PasteResult Lose(Wait wait, const char* during);

    static void HandleGlobal(void* data, wl_registry* registry, std::uint32_t name,
                             const char* interface, std::uint32_t version);
    static void HandleGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static void HandleDataOffer(void* data, zwlr_data_control_device_v1*,
                                zwlr_data_control_offer_v1* offer);
    static void HandleSelection(void* data, zwlr_data_control_device_v1*,
                                zwlr_data_control_offer_v1* offer);
    static void HandleFinished(void* data, zwlr_data_control_device_v1*);
    static void HandlePrimarySelection(void* data, zwlr_data_control_device_v1*,
                                       zwlr_data_control_offer_v1* offer);
    static void HandleOfferType(void* data, zwlr_data_control_offer_v1*, const char* type);
    static void HandleSend(void* data, zwlr_data_control_source_v1*, const char* type, int fd);
    static void HandleCancelled(void* data, zwlr_data_control_source_v1*);
    static const wl_registry_listener kRegistryListener;
    static const zwlr_data_control_device_v1_listener kDeviceListener;
    static const zwlr_data_control_offer_v1_listener kOfferListener;
    static const zwlr_data_control_source_v1_listener kSourceListener;

    ClipboardOptions options;
    // Stays as it is when no display could be connected, since FindGlobals is then not run.
    ClipboardState state = ClipboardState::kNoCompositor;
    std::string error;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    // Owns the offers. Each one is on the heap because its address is its listener's data, which
    // must hold while the map changes. The word struct is needed because the method Offer hides
    // the type's name.
    std::map<zwlr_data_control_offer_v1*, std::unique_ptr<struct Offer>> offers;
    // Refers to a key of offers and owns nothing; DropOffer and ForgetOffers do the destroying.
    zwlr_data_control_offer_v1* selection = nullptr;  // null: the clipboard is empty
    zwlr_data_control_offer_v1* primary = nullptr;    // only to destroy it
    // The user's clipboard as last saved, and the source that serves it.
    std::vector<Item> saved;
    // Has to outlive the paste: whenever a program pastes the user's content, the compositor asks
    // this source for the bytes. Null when the clipboard was empty or nothing has been put back.
    std::unique_ptr<Source> restored;
};

const wl_registry_listener ClipboardPaste::Connection::kRegistryListener{HandleGlobal,
                                                                         HandleGlobalRemove};
// The entries go by position, in the protocol's order of events: data_offer, selection, finished,
// primary_selection.
const zwlr_data_control_device_v1_listener ClipboardPaste::Connection::kDeviceListener{
    HandleDataOffer, HandleSelection, HandleFinished, HandlePrimarySelection};
const zwlr_data_control_offer_v1_listener ClipboardPaste::Connection::kOfferListener{
    HandleOfferType};
const zwlr_data_control_source_v1_listener ClipboardPaste::Connection::kSourceListener{
    HandleSend, HandleCancelled};

// The proxies go before the display, because destroying one queues a request on the connection.
ClipboardPaste::Connection::~Connection() {
    if (restored) zwlr_data_control_source_v1_destroy(restored->proxy);
    ForgetOffers();
    if (device != nullptr) zwlr_data_control_device_v1_destroy(device);
    if (manager != nullptr) zwlr_data_control_manager_v1_destroy(manager);
    if (seat != nullptr) wl_seat_destroy(seat);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) {
        // The requests above are only buffered, and disconnecting does not wait for them to be
        // sent. A connection that is not ready is closed without this wait.
        if (state == ClipboardState::kReady) Flush(display, Deadline());
        wl_display_disconnect(display);
    }
}

// The map is cleared after its proxies are destroyed, and both pointers are reset because they
// referred to its keys.
void ClipboardPaste::Connection::ForgetOffers() {
    for (auto& [proxy, offer] : offers) zwlr_data_control_offer_v1_destroy(proxy);
    offers.clear();
    selection = nullptr;
    primary = nullptr;
}

void ClipboardPaste::Connection::Connect() {
    display = ConnectDisplay(options.display, error);
    if (display != nullptr) FindGlobals();
}

// Takes two round trips: the first collects the globals, the second the device's first events.
// Each failure leaves its own state and error for the caller to read, and only the full way
// through ends in kReady.
void ClipboardPaste::Connection::FindGlobals() {
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    // The round trip ends after the compositor has announced its globals, so a manager or seat
    // that is still null afterwards is not offered.
    if (const Wait wait = RoundTrip(display, Deadline()); wait != Wait::kDone) {
        Lose(wait, "reading its globals");
        return;
    }
    if (manager == nullptr) {
        state = ClipboardState::kNoDataControl;
        error = "the compositor offers no clipboard control (zwlr_data_control_manager_v1)";
        return;
    }
    if (seat == nullptr) {
        state = ClipboardState::kNoSeat;
        error = "the compositor offers no seat";
        return;
    }
    device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_device_v1_add_listener(device, &kDeviceListener, this);
    // The device's first events: the clipboard as it is.
    if (const Wait wait = RoundTrip(display, Deadline()); wait != Wait::kDone) {
        Lose(wait, "reading the clipboard");
        return;
    }
    // HandleFinished may have run during the round trip, which itself still succeeds; without this
    // line kReady would overwrite the loss.
    if (state == ClipboardState::kLost) return;  // finished at once
    state = ClipboardState::kReady;
    error.clear();
}

void ClipboardPaste::Connection::HandleGlobal(void* data, wl_registry* from, std::uint32_t name,
                                              const char* interface, std::uint32_t version) {
    auto& connection = *static_cast<Connection*>(data);
    // With several seats the first one announced is used, and later ones are passed over.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && connection.seat == nullptr) {
        connection.seat =
            static_cast<wl_seat*>(wl_registry_bind(from, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
               connection.manager == nullptr) {
        // A global must not be bound above the version announced: one announced as 1 is bound as
        // 1, one announced as 5 as kManagerVersion, 2.
        connection.manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(from, name, &zwlr_data_control_manager_v1_interface,
                             std::min(version, kManagerVersion)));
    }
}

void ClipboardPaste::Connection::HandleDataOffer(void* data, zwlr_data_control_device_v1*,
                                                 zwlr_data_control_offer_v1* proxy) {
    auto& connection = *static_cast<Connection*>(data);
    auto offer = std::make_unique<struct Offer>();
    offer->proxy = proxy;
    // The listener must be set before this handler returns: the events naming the offer's types
    // come right behind, and libwayland discards events for a proxy without a listener.
    zwlr_data_control_offer_v1_add_listener(proxy, &kOfferListener, offer.get());
    connection.offers[proxy] = std::move(offer);
}

void ClipboardPaste::Connection::HandleOfferType(void* data, zwlr_data_control_offer_v1*,
                                                 const char* type) {
    auto& offer = *static_cast<struct Offer*>(data);
    // A type named twice is kept once, so that Save does not fetch the same bytes twice or count
    // them twice against the limit.
    if (std::find(offer.types.begin(), offer.types.end(), type) == offer.types.end()) {
        offer.types.emplace_back(type);
    }
}

// Takes null, which is what the handlers pass when there was no earlier selection. Only a proxy
// found in the map is destroyed, so one already dropped is not destroyed a second time.
void ClipboardPaste::Connection::DropOffer(zwlr_data_control_offer_v1* proxy) {
    if (proxy == nullptr) return;
    if (auto found = offers.find(proxy); found != offers.end()) {
        zwlr_data_control_offer_v1_destroy(proxy);
        offers.erase(found);
    }
}

void ClipboardPaste::Connection::HandleSelection(void* data, zwlr_data_control_device_v1*,
                                                 zwlr_data_control_offer_v1* offer) {
    auto& connection = *static_cast<Connection*>(data);
    // A new selection makes the old offer useless, and the client has to destroy it. The
    // comparison keeps an offer announced again from being destroyed while it is still current.
    if (connection.selection != offer) connection.DropOffer(connection.selection);
    connection.selection = offer;
}

void ClipboardPaste::Connection::HandlePrimarySelection(void* data, zwlr_data_control_device_v1*,
                                                        zwlr_data_control_offer_v1* offer) {
    auto& connection = *static_cast<Connection*>(data);
    if (connection.primary != offer) connection.DropOffer(connection.primary);
    connection.primary = offer;
}

void ClipboardPaste::Connection::HandleFinished(void* data, zwlr_data_control_device_v1*) {
    auto& connection = *static_cast<Connection*>(data);
    connection.state = ClipboardState::kLost;
    connection.error = "the compositor ended the clipboard device (its seat went)";
}

// Runs when a program pastes from a source of ours. The descriptor belongs to this handler and is
// closed on each path, which is also how the reader sees the end of the data; for a type not
// offered it gets an empty answer. If the write fails or runs out of time the source stays
// unsettled, so Paste goes on waiting for another reader.
void ClipboardPaste::Connection::HandleSend(void* data, zwlr_data_control_source_v1*,
                                            const char* type, int fd) {
    auto& source = *static_cast<Source*>(data);
    const auto item = std::find_if(source.items.begin(), source.items.end(),
                                   [type](const Item& i) { return i.first == type; });
    // Without O_NONBLOCK, a reader that stops reading could block the write past its deadline, and
    // no other event would be handled meanwhile.
    if (item != source.items.end() && fcntl(fd, F_SETFL, O_NONBLOCK) == 0 &&
        WriteAll(fd, item->second, source.connection->Deadline()) == Transfer::kDone) {
        source.taken = true;
        source.settled = true;
    }
    close(fd);
}

// Only notes the event. The proxy is left to the code that owns the source, which destroys it
// later and would otherwise do so twice.
void ClipboardPaste::Connection::HandleCancelled(void* data, zwlr_data_control_source_v1*) {
    auto& source = *static_cast<Source*>(data);
    source.cancelled = true;
    source.settled = true;
}

bool ClipboardPaste::Connection::Save() {
    // What this object put back is the user's clipboard still: no need to
    // ask ourselves for it (which would wait on our own answer).
    if (restored && !restored->cancelled) return true;
    saved.clear();
    // An empty clipboard counts as saved: saved stays empty, and Restore then clears the clipboard
    // again.
    if (selection == nullptr) return true;
    const auto found = offers.find(selection);
    if (found == offers.end()) return true;
    // A copy, so that the loop does not depend on the offer staying in the map.
    const std::vector<std::string> types = found->second->types;
    // One deadline for all types together: an owner that is slow with the first leaves less time
    // for the rest.
    const Clock::time_point deadline = Clock::now() + options.save_timeout;
    std::size_t total = 0;
    for (const std::string& type : types) {
        if (!SaveItem(type, deadline, total)) {
            // All or nothing: a clipboard put back with only some of its types would have lost
            // data. Paste gives up at this point, before it has touched the clipboard.
            saved.clear();
            return false;
        }
    }
    return true;
}

// Fetches one type of the current selection through a pipe: the owner writes into one end and this
// reads the other until it is closed. total carries the bytes of the types before, so that
// save_limit holds for the whole clipboard.
bool ClipboardPaste::Connection::SaveItem(const std::string& type, Clock::time_point deadline,
                                          std::size_t& total) {
    int ends[2];
    // O_CLOEXEC keeps a program started meanwhile from inheriting the write end, which would hold
    // back the end of the data.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make a pipe to save the clipboard: ") + std::strerror(errno);
        return false;
    }
    zwlr_data_control_offer_v1_receive(selection, type.c_str(), ends[1]);
    // The request is only buffered until it is flushed; without this the read below would wait for
    // an owner that was not asked.
    const Wait flushed = Flush(display, deadline);
    // While this process holds a write end open, the read below would not see the end of the data,
    // even after the owner has finished.
    close(ends[1]);
    if (flushed != Wait::kDone) {
        close(ends[0]);
        Lose(flushed, "saving the clipboard");
        return false;
    }
    std::string bytes;
    // Only what is left of the limit may be read: with a limit of 100 bytes and 60 saved, this
    // type may have 40. The subtraction relies on ReadToEnd refusing more than it is given, as
    // total would otherwise pass the limit and the result wrap around.
    const Transfer read = ReadToEnd(ends[0], bytes, options.save_limit - total, deadline);
    close(ends[0]);
    switch (read) {
        case Transfer::kDone:
            total += bytes.size();
            saved.emplace_back(type, std::move(bytes));
            return true;
        case Transfer::kTimedOut:
            error = "the program that owns the clipboard did not hand it over within " +
                    Milliseconds(options.save_timeout) + ", so it could not be saved";
            return false;
        case Transfer::kTooLarge:
            // Shifting by 20 turns bytes into whole MiB, rounded down: 16777216 becomes 16.
            error = "the clipboard holds more than " + std::to_string(options.save_limit >> 20) +
                    " MiB, too much to save";
            return false;
        case Transfer::kFailed:
            break;
    }
    error = "the clipboard could not be read to save it";
    return false;
}

// Only queues its requests; the caller's round trip makes them take effect. The source's address
// is the listener's data, so the caller must destroy the proxy no later than it lets the returned
// object go.
std::unique_ptr<ClipboardPaste::Connection::Source> ClipboardPaste::Connection::Offer(
    std::vector<Item> items) {
    auto source = std::make_unique<Source>();
    source->connection = this;
    source->items = std::move(items);
    source->proxy = zwlr_data_control_manager_v1_create_data_source(manager);
    zwlr_data_control_source_v1_add_listener(source->proxy, &kSourceListener, source.get());
    for (const Item& item : source->items) {
        zwlr_data_control_source_v1_offer(source->proxy, item.first.c_str());
    }
    // Comes after the types, because the protocol treats a type added to a source that is already
    // the selection as an error.
    zwlr_data_control_device_v1_set_selection(device, source->proxy);
    return source;
}

PasteResult ClipboardPaste::Connection::Restore() {
    if (saved.empty()) {
        // A null source empties the clipboard.
        zwlr_data_control_device_v1_set_selection(device, nullptr);
    } else {
        // Passes a copy, because the next Paste may use saved again without reading the clipboard.
        // restored must be null here, as Paste sees to: the assignment would free an old Source
        // without destroying its proxy.
        restored = Offer(saved);
    }
    const Wait wait = RoundTrip(display, Deadline());
    return wait == Wait::kDone ? PasteResult::kPasted : Lose(wait, "putting the clipboard back");
}

PasteResult ClipboardPaste::Connection::Paste(std::span<const char32_t> text,
                                              const std::function<bool()>& strike) {
    if (state != ClipboardState::kReady) return PasteResult::kUnavailable;
    // Handles the events that came in since the last call, so that Save knows of a clipboard set
    // in the meantime and does not take the restored one for current.
    if (const Wait wait = ReadNow(display, Deadline()); wait != Wait::kDone) {
        return Lose(wait, "reading its events");
    }
    if (!Save()) return PasteResult::kNotSaved;
    const std::string bytes = Utf8Of(text);
    std::vector<Item> items;
    for (const char* type : kTextTypes) items.emplace_back(type, bytes);
    const std::unique_ptr<Source> offered = Offer(std::move(items));
    // The keystroke must not go out before the compositor has made the text the clipboard, or the
    // program would paste the old content.
    if (const Wait wait = RoundTrip(display, Deadline()); wait != Wait::kDone) {
        zwlr_data_control_source_v1_destroy(offered->proxy);
        return Lose(wait, "offering the text");
    }
    // The new source has taken over by now, so the old one can go without leaving the clipboard
    // empty in between.
    if (restored) {
        zwlr_data_control_source_v1_destroy(restored->proxy);
        restored.reset();
    }
    // When this returns false there is nothing to wait for, but the clipboard is still put back
    // before the failure is reported.
    const bool struck = strike();
    Wait wait = Wait::kDone;
    // A reader that took the text in full ends the wait; so does a program
    // that set the clipboard meanwhile (its clipboard then stays).
    if (struck) wait = WaitUntil(display, offered->settled, Clock::now() + options.paste_timeout);
    // Both flags are read before Restore, whose own source replaces this one and so sets cancelled
    // too.
    const bool taken = offered->taken;
    const bool replaced = offered->cancelled;
    PasteResult result = PasteResult::kPasted;
    // A timeout is no loss here: it means that no program read the text in time, and the check of
    // taken below reports that.
    if (wait == Wait::kLost) {
        result = Lose(wait, "waiting for the text to be pasted");
    } else if (!replaced) {
        result = Restore();
    }
    // Destroyed only after Restore, so that the clipboard passes straight from the text to the
    // user's content.
    zwlr_data_control_source_v1_destroy(offered->proxy);
    if (result != PasteResult::kPasted) return result;
    if (!struck) {
        error = "the paste keystroke could not be sent";
        return PasteResult::kStrikeFailed;
    }
    if (!taken) {
        error =
            "no program asked for the pasted text within " + Milliseconds(options.paste_timeout);
        return PasteResult::kUnasked;
    }
    error.clear();
    return PasteResult::kPasted;
}

// Records why the connection is given up and returns kLost, so that callers can return its result
// directly. A compositor that misses a deadline is treated like a closed connection: the object is
// not used for pasting again.
PasteResult ClipboardPaste::Connection::Lose(Wait wait, const char* during) {
    state = ClipboardState::kLost;
    if (wait == Wait::kTimedOut) {
        error = "the compositor did not answer within " + Milliseconds(options.timeout) +
                " while " + during;
    } else {
        // An errno value, or 0 when libwayland recorded none; the message then ends without a
        // cause.
        const int cause = display != nullptr ? wl_display_get_error(display) : 0;
        error = std::string("the connection to the compositor ended while ") + during +
                (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
    }
    return PasteResult::kLost;
}

// Connects at once and can block for the length of the waits in FindGlobals. Failure shows in
// state() and error().
ClipboardPaste::ClipboardPaste(ClipboardOptions options)
    : connection_(std::make_unique<Connection>(std::move(options))) {
    connection_->Connect();
}

// Defined here because destroying connection_ needs the full type of Connection.
ClipboardPaste::~ClipboardPaste() = default;

ClipboardState ClipboardPaste::state() const {
    return connection_->state;
}

// Refers to the live string, which later calls change; copy it to keep it.
const std::string& ClipboardPaste::error() const {
    return connection_->error;
}

PasteResult ClipboardPaste::Paste(std::span<const char32_t> text,
                                  const std::function<bool()>& strike) {
    return connection_->Paste(text, strike);
}

// While this is true, the user's clipboard exists only as long as this object answers for it. It
// is false after a paste that found the clipboard empty, as there is nothing to serve.
bool ClipboardPaste::serving() const {
    return connection_->restored && !connection_->restored->cancelled &&
           connection_->state == ClipboardState::kReady;
}

// For a caller's own poll loop, with Dispatch to be called when it is readable; poll() ignores the
// -1 given without a connection.
int ClipboardPaste::fd() const {
    return connection_->display != nullptr ? wl_display_get_fd(connection_->display) : -1;
}

bool ClipboardPaste::Dispatch() {
    Connection& connection = *connection_;
    if (connection.state != ClipboardState::kReady) return false;
    const Wait wait = ReadNow(connection.display, connection.Deadline());
    if (wait != Wait::kDone) connection.Lose(wait, "reading its events");
    // The state is checked again because HandleFinished may have run inside a read that itself
    // succeeded.
    return wait == Wait::kDone && connection.state == ClipboardState::kReady;
}

// WaitUntil needs a deadline, so an hour that passes without a change only starts the next wait. A
// lost connection changes the state, which makes serving() false and ends the loop.
void ClipboardPaste::ServeUntilReplaced() {
    Connection& connection = *connection_;
    while (serving()) {
        const Wait wait = WaitUntil(connection.display, connection.restored->cancelled,
                                    Clock::now() + std::chrono::hours(1));
        if (wait == Wait::kLost) connection.Lose(wait, "serving the clipboard");
    }
}

// Gives up this process's copy of a connection that another process goes on using. The
// destructor's way would send destroy requests over the shared socket and so end the source the
// other process is serving.
void ClipboardPaste::LetGoWithoutClosing() {
    Connection& connection = *connection_;
    if (connection.display == nullptr) return;
    auto forget = [](void* proxy) {
        // wl_proxy_destroy frees the client's side only and sends nothing to the compositor.
        if (proxy != nullptr) wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
    };
    if (connection.restored) forget(connection.restored->proxy);
    connection.restored.reset();
    for (auto& [proxy, offer] : connection.offers) forget(proxy);
    connection.offers.clear();
    connection.selection = nullptr;
    connection.primary = nullptr;
    forget(connection.device);
    forget(connection.manager);
    forget(connection.seat);
    forget(connection.registry);
    // These and the display are set to null so that the destructor does not touch proxies that are
    // already freed.
    connection.device = nullptr;
    connection.manager = nullptr;
    connection.seat = nullptr;
    connection.registry = nullptr;
    wl_display_disconnect(connection.display);
    connection.display = nullptr;
    connection.state = ClipboardState::kLost;
    connection.error = "the clipboard is served by another process";
}

}  // namespace zelta::hook::wayland
