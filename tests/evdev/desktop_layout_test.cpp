// Where the evdev backend's layout comes from: sway's IPC replies and events
// (a fake sway on a socket in a scratch folder), GNOME's input sources
// (a fake gsettings program), kxkbrc files watched with inotify, and the
// environment's override; and that a change reaches the typer.
#include "platform/hook/evdev/desktop_layout.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hook/evdev/text_typer.h"
#include "tests/evdev/fake_devices.h"
#include "tests/evdev/scoped_env.h"
#include "tests/evdev/xkb_recorder.h"

namespace zelta::hook::evdev {
namespace {

namespace fs = std::filesystem;

// The arguments are not in the struct's order: the model comes last here but second in
// LayoutNames, and the first field is left empty. Names("de", "nodeadkeys") gives {"", "", "de",
// "nodeadkeys", ""}.
LayoutNames Names(const char* layout, const char* variant = "", const char* options = "",
                  const char* model = "") {
    return LayoutNames{"", model, layout, variant, options};
}

// Owns a temporary folder and removes it with its contents on destruction. Tests declare it first,
// so that it is destroyed last, after the fake sway and the DesktopLayout that have files open in
// it. Hand it on by reference, because whichever object is destroyed takes the folder with it.
class ScratchFolder {
  public:
    ScratchFolder() {
        // mkdtemp replaces the six X in place, so this has to be a writable array, not a pointer
        // to a literal, and path_ may be set only after the call.
        char path[] = "/tmp/zelta-desktop-layout-XXXXXX";
        EXPECT_NE(mkdtemp(path), nullptr);
        path_ = path;
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        // A new file renamed over the old one, as KDE and dconf save.
        std::ofstream(*this / (name + ".new")) << text;
        // The temporary stream above is closed at its semicolon, so the text is complete before
        // the rename. A reader finds the old file or the new one, not half of one. The name now
        // belongs to a new inode, which a watch on the old file itself would not follow.
        fs::rename(*this / (name + ".new"), *this / name);
    }

  private:
    std::string path_;
};

// Settings that reach no desktop and read the system file from the folder.
DesktopSettings Isolated(const ScratchFolder& folder) {
    DesktopSettings settings;
    // The file does not exist until a test writes it. Without it the layout falls back to
    // LayoutSource::kDefault, which several tests use as the sign that no source had an answer.
    settings.system_file = folder / "keyboard";
    settings.own_keyboard = "Mirla virtual keyboard";
    settings.timeout_ms = 5000;
    return settings;
}

// Waits (without a deadline that a slow machine could miss) for fd.
bool Readable(int fd) {
    // poll ignores a negative descriptor and would wait out the whole 20 seconds, hence the check
    // before it. It also returns 1 for a hang-up or an error, so a connection that ended counts as
    // readable too.
    pollfd pfd{fd, POLLIN, 0};
    return fd >= 0 && poll(&pfd, 1, 20000) == 1;
}

// Collects what DesktopLayout reports. The sink keeps a pointer to this object, so it must stay in
// place and outlive the DesktopLayout; tests declare it just before.
struct Warnings {
    std::vector<std::string> lines;
    DesktopLayout::WarningSink Sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    bool Say(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

// --- sway ---------------------------------------------------------------------

std::string Keyboard(const std::string& id, const std::string& name, const std::string& rest) {
    // Pastes its arguments into one JSON object without escaping them, so callers pass quotes
    // already escaped. A comma is always written before rest, which must therefore hold at least
    // one member, such as "libinput": {}.
    return "{\"identifier\": \"" + id + "\", \"name\": \"" + name + "\", \"type\": \"keyboard\", " +
           rest + "}";
}

// An input with a nested object and a fraction but no layout: the parser has to get past both, and
// the choice of a keyboard has to pass over it.
const std::string kPointer =
    "{\"identifier\": \"2:7:Mouse\", \"name\": \"Mouse\", \"type\": \"pointer\", "
    "\"libinput\": {\"send_events\": \"enabled\", \"accel_speed\": 0.0}}";

// The field parses keeps two outcomes apart: a reply that cannot be read, which must give an error
// text, and a readable one without a usable layout. For the first kind the layout is not compared.
struct SwayCase {
    const char* name;
    std::string reply;
    bool parses;
    std::optional<LayoutNames> layout;  // of the keyboard chosen, through the registry
};

std::vector<SwayCase> SwayCases() {
    // In "a layout index" no active name is given: index 1, counted from zero, picks "German (no
    // dead keys)", which becomes de with nodeadkeys. Index 3 with a single name picks nothing, yet
    // the reply still counts as read. The 200 nested lists are well-formed JSON and must be
    // refused all the same.
    return {
        {"one keyboard",
         "[" + Keyboard("1:1:AT", "AT keyboard", R"j("xkb_active_layout_name": "English (US)")j") +
             "]",
         true, Names("us")},
        {"our own keyboard before the others",
         "[" +
             Keyboard("0:1:Power", "Power Button",
                      R"j("xkb_active_layout_name": "English (US)")j") +
             ", " + kPointer + ", " +
             Keyboard("4:5:Mirla", "Mirla virtual keyboard",
                      R"j("xkb_active_layout_name": "German")j") +
             "]",
         true, Names("de")},
        {"the first keyboard that has a layout",
         "[" + kPointer + ", " + Keyboard("0:1:Lid", "Lid", R"j("libinput": {})j") + ", " +
             Keyboard("1:1:AT", "AT keyboard", R"j("xkb_active_layout_name": "French")j") + ", " +
             Keyboard("1:2:USB", "USB keyboard", R"j("xkb_active_layout_name": "German")j") + "]",
         true, Names("fr")},
        {"a layout index",
         "[" +
             Keyboard(
                 "1:1:AT", "AT keyboard",
                 R"j("xkb_layout_names": ["English (US)", "German (no dead keys)"], "xkb_active_layout_index": 1)j") +
             "]",
         true, Names("de", "nodeadkeys")},
        {"an index beyond the names",
         "[" +
             Keyboard("1:1:AT", "AT keyboard",
                      R"j("xkb_layout_names": ["English (US)"], "xkb_active_layout_index": 3)j") +
             "]",
         true, std::nullopt},
        {"escapes in strings",
         "[" +
             Keyboard("1:1:AT", "AT \\\"keyboard\\\" \\u00e9",
                      R"j("xkb_active_layout_name": "German (no dead keys)")j") +
             "]",
         true, Names("de", "nodeadkeys")},
        {"a layout the registry lacks",
         "[" +
             Keyboard("1:1:AT", "AT keyboard",
                      R"j("xkb_active_layout_name": "Klingon (tlhIngan)")j") +
             "]",
         true, std::nullopt},
        {"pointers only", "[" + kPointer + "]", true, std::nullopt},
        {"no inputs", "[]", true, std::nullopt},
        {"not JSON", "i3-ipc garbage", false, std::nullopt},
        {"cut short", "[{\"identifier\": \"1:1:AT\", \"type\": \"keyboard\"", false, std::nullopt},
        {"an object, not a list", R"j({"success": true})j", false, std::nullopt},
        {"nested too deep", std::string(200, '[') + std::string(200, ']'), false, std::nullopt},
    };
}

TEST(SwayInputsTest, ChoosesTheKeyboardAndItsLayout) {
    // sway reports a layout by its description, such as "German (no dead keys)", while xkb is
    // configured with short names. The registry translates one into the other, and one instance
    // serves all the cases.
    LayoutRegistry registry;
    for (const SwayCase& c : SwayCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto keyboards = ParseSwayInputs(c.reply, &error);
        // An assertion that ends the test, because the lines below read either the error or the
        // keyboards according to this result.
        ASSERT_EQ(keyboards.has_value(), c.parses) << error;
        if (!keyboards) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        // Null, when no keyboard has a layout, and a description the registry does not know both
        // end as nullopt, so the cases expect the same for either.
        const SwayKeyboard* chosen = ChooseSwayKeyboard(*keyboards, "Mirla virtual keyboard", "");
        std::optional<LayoutNames> layout;
        if (chosen != nullptr) layout = registry.Find(chosen->active_layout);
        EXPECT_EQ(layout, c.layout);
    }
}

TEST(SwayInputsTest, TheKeyboardChangedLastCountsUnlessOursIsThere) {
    std::vector<SwayKeyboard> keyboards = {{"1:1:AT", "AT keyboard", "English (US)j"},
                                           {"1:2:USB", "USB keyboard", "German"}};
    // The last argument is the identifier of the keyboard that changed last. Empty means that none
    // has, and then the first of the list counts.
    EXPECT_EQ(ChooseSwayKeyboard(keyboards, "Mirla virtual keyboard", "")->identifier, "1:1:AT");
    EXPECT_EQ(ChooseSwayKeyboard(keyboards, "Mirla virtual keyboard", "1:2:USB")->identifier,
              "1:2:USB");
    // Ours goes to the end of the list while another keyboard is still named as the last one
    // changed, so neither position nor recency can explain its being chosen.
    keyboards.push_back({"4:5:M", "Mirla virtual keyboard", "French"});
    EXPECT_EQ(ChooseSwayKeyboard(keyboards, "Mirla virtual keyboard", "1:2:USB")->identifier,
              "4:5:M");
}

// Builds one message of the i3 IPC protocol: six bytes of magic, then the payload's length and the
// message type as 32-bit numbers in the machine's byte order, then the payload. The header is 14
// bytes, and the length leaves it out: {"success": true} has 17 bytes, so its frame has 31.
std::string Frame(std::uint32_t type, const std::string& payload) {
    std::string frame = "i3-ipc";
    std::uint32_t header[2] = {static_cast<std::uint32_t>(payload.size()), type};
    frame.append(reinterpret_cast<const char*>(header), sizeof header);
    return frame + payload;
}

// Answers SUBSCRIBE and GET_INPUTS as sway does, on a socket of its own, and
// sends input events to the subscribed connections.
class FakeSway {
  public:
    // The socket is bound and listening before the constructor returns, so a client made right
    // afterwards can connect even if the thread has not reached its first poll; the connection
    // waits in the backlog.
    explicit FakeSway(std::string path) : socket_(std::move(path)) {
        listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte less than the array is copied into a zeroed struct, so the path stays
        // terminated. sun_path is short, about a hundred bytes, and the scratch folder's name has
        // to fit in it.
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listen_fd_, 8), 0);
        // Serve polls without a timeout, and a write to this descriptor is what wakes it to end.
        stop_fd_ = eventfd(0, EFD_CLOEXEC);
        // Started last, since Serve uses both descriptors at once. In the constructor's body the
        // members declared after thread_, among them the mutex, are initialised as well.
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread is woken and joined before a descriptor is closed, because it may still be
    // polling or reading them. CloseAll moves the remaining clients to ended_, which may already
    // hold those of an earlier call, and so one loop closes each of them once.
    ~FakeSway() {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stop_fd_, &one, sizeof one);
        thread_.join();
        CloseAll();
        for (int fd : ended_) close(fd);
        close(listen_fd_);
        close(stop_fd_);
    }

    // Changes the answer to the next GET_INPUTS and sends nothing by itself; a client learns of a
    // change through SendInputEvent. The lock is needed because the serving thread reads the
    // string.
    void SetInputs(std::string reply) {
        std::lock_guard lock(mutex_);
        inputs_ = std::move(reply);
    }
    // Takes the whole message, header included, so that a test can spoil the header too. While it
    // is not empty it replaces the GET_INPUTS reply; SUBSCRIBE is still answered properly.
    void SetRawInputsReply(std::string bytes) {
        std::lock_guard lock(mutex_);
        raw_inputs_ = std::move(bytes);
    }
    // The high bit of the type marks an event in this protocol, as opposed to a reply. Connections
    // that have not subscribed get nothing, so a client that did not subscribe shows up as a
    // failed wait in the test.
    void SendInputEvent(const std::string& payload) {
        std::lock_guard lock(mutex_);
        for (int fd : subscribed_) {
            std::string frame = Frame(0x80000015, payload);
            EXPECT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        }
    }
    // sway exits: every connection ends. Shut down rather than closed, so
    // that the serving thread, which may be reading one of them, never meets
    // a number that was reused; they are closed once it has stopped.
    void CloseAll() {
        std::lock_guard lock(mutex_);
        for (int fd : clients_) shutdown(fd, SHUT_RDWR);
        ended_.insert(ended_.end(), clients_.begin(), clients_.end());
        clients_.clear();
        // Without this a later SendInputEvent would write to a socket that is shut down, which
        // raises SIGPIPE and by default ends the whole test program.
        subscribed_.clear();
    }

  private:
    void Serve() {
        for (;;) {
            // The list is built anew each round because clients come and go. The lock is held only
            // while copying, not during the poll, or the test's own calls would block until
            // something arrived.
            std::vector<pollfd> fds = {{stop_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
            {
                std::lock_guard lock(mutex_);
                for (int fd : clients_) fds.push_back({fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) <= 0) continue;
            if (fds[0].revents != 0) return;
            if (fds[1].revents != 0) {
                std::lock_guard lock(mutex_);
                clients_.push_back(accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
            }
            // Starts after the stop and listening descriptors. A client accepted in this round is
            // not in the copied list and gets its turn in the next one.
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents != 0) Answer(fds[i].fd);
            }
        }
    }

    // Handles one request. A closed connection or a short header returns without a reply. Both
    // reads happen before the mutex is taken, so waiting for a slow client does not hold up the
    // test's thread.
    void Answer(int fd) {
        char header[14];
        if (read(fd, header, sizeof header) != sizeof header) return;
        std::uint32_t size_type[2];
        // Copied rather than cast, because the two numbers start at offset 6, which is not aligned
        // for them.
        std::memcpy(size_type, header + 6, sizeof size_type);
        std::string payload(size_type[0], '\0');
        // The payload is not looked at, but it has to be taken off the stream, or the next header
        // would be read from the middle of it.
        if (size_type[0] > 0 && read(fd, payload.data(), payload.size()) <= 0) return;
        std::lock_guard lock(mutex_);
        std::string reply;
        if (size_type[1] == 2) {
            // Entered before the reply is written, so a client that has read the reply is sure to
            // get the next event.
            subscribed_.push_back(fd);
            reply = Frame(2, R"j({"success": true})j");
        } else if (size_type[1] == 100) {
            reply = raw_inputs_.empty() ? Frame(100, inputs_) : raw_inputs_;
        }
        EXPECT_EQ(write(fd, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    }

    std::string socket_;
    int listen_fd_ = -1;
    int stop_fd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::string inputs_ = "[]";
    std::string raw_inputs_;
    std::vector<int> clients_;
    std::vector<int> subscribed_;
    std::vector<int> ended_;  // shut down, closed at the end
};

const std::string kUsKeyboard = Keyboard(
    "1:1:AT", "AT keyboard",
    R"j("xkb_layout_names": ["English (US)", "German"], "xkb_active_layout_index": 0, "xkb_active_layout_name": "English (US)")j");
// The same device as above after a switch: the identifier is equal, and the index and the active
// name change together. An event with this object therefore updates the known keyboard instead of
// adding another.
const std::string kGermanKeyboard = Keyboard(
    "1:1:AT", "AT keyboard",
    R"j("xkb_layout_names": ["English (US)", "German"], "xkb_active_layout_index": 1, "xkb_active_layout_name": "German")j");

TEST(SwayLayoutTest, ReadsTheLayoutAndFollowsItsChanges) {
    ScratchFolder folder;
    FakeSway sway(folder / "sway.sock");
    sway.SetInputs("[" + kUsKeyboard + "]");
    DesktopSettings settings = Isolated(folder);
    settings.sway_socket = folder / "sway.sock";
    Warnings warnings;
    DesktopLayout desktop(settings, warnings.Sink());
    EXPECT_EQ(desktop.current(), (ChosenLayout{Names("us"), LayoutSource::kSway, "AT keyboard"}));
    EXPECT_EQ(Describe(desktop.current()), "us from sway (keyboard \"AT keyboard\")");
    ASSERT_GE(desktop.fd(), 0);

    // The fake's GET_INPUTS answer is still the US keyboard, so German can only come from the
    // event itself.
    sway.SendInputEvent(R"j({"change": "xkb_layout", "input": )j" + kGermanKeyboard + "}");
    ASSERT_TRUE(Readable(desktop.fd()));
    EXPECT_TRUE(desktop.Dispatch());
    EXPECT_EQ(desktop.current().names, Names("de"));

    // Another device's event that leaves the layout as it is.
    sway.SendInputEvent(R"j({"change": "libinput_config", "input": )j" + kPointer + "}");
    ASSERT_TRUE(Readable(desktop.fd()));
    // Dispatch returns whether the layout changed, not whether something was read. The event is
    // consumed all the same.
    EXPECT_FALSE(desktop.Dispatch());
    EXPECT_EQ(desktop.current().names, Names("de"));

    // The keyboard goes: the system's layout (the folder has no file).
    sway.SendInputEvent(R"j({"change": "removed", "input": )j" + kGermanKeyboard + "}");
    ASSERT_TRUE(Readable(desktop.fd()));
    EXPECT_TRUE(desktop.Dispatch());
    EXPECT_EQ(desktop.current().source, LayoutSource::kDefault);

    // sway exits: the layout stays, nothing is followed any more.
    sway.SendInputEvent(R"j({"change": "added", "input": )j" + kGermanKeyboard + "}");
    ASSERT_TRUE(Readable(desktop.fd()));
    EXPECT_TRUE(desktop.Dispatch());
    // The keyboard was added back first, so that German staying in force can be told apart from a
    // fall back to the default.
    sway.CloseAll();
    ASSERT_TRUE(Readable(desktop.fd()));
    EXPECT_FALSE(desktop.Dispatch());
    // With no descriptor the caller has nothing left to poll; a socket that has hung up would be
    // reported as readable again and again.
    EXPECT_EQ(desktop.fd(), -1);
    EXPECT_EQ(desktop.current().names, Names("de"));
    EXPECT_TRUE(warnings.Say("sway's IPC closed"));
}

TEST(SwayLayoutTest, WithoutAnAnswerTheSystemLayoutIsUsed) {
    struct Case {
        const char* name;
        bool server;
        std::string raw_reply;
        const char* warning;
    };
    // Each case fails at another stage: connecting, parsing and checking the header. "{{{" travels
    // in a correct frame, so only its text is at fault. The bad magic is followed by eight zero
    // bytes, which makes a full 14-byte header, so it is not refused for being short.
    const Case cases[] = {
        {"the socket is gone", false, "", "cannot read the layout from sway"},
        {"a reply that is not JSON", true, Frame(100, "{{{"), "not a JSON array"},
        {"a reply without sway's magic", true, "xx-ipc" + std::string(8, '\0'), "not sway's IPC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::ofstream(folder / "keyboard") << "XKBLAYOUT=\"fr\"\nXKBVARIANT=\"oss\"\n";
        // Left empty for the first case, so nothing exists at the socket's path. It is declared
        // after the folder and therefore stops before the folder is removed.
        std::optional<FakeSway> sway;
        if (c.server) {
            sway.emplace(folder / "sway.sock");
            sway->SetRawInputsReply(c.raw_reply);
        }
        DesktopSettings settings = Isolated(folder);
        settings.sway_socket = folder / "sway.sock";
        Warnings warnings;
        DesktopLayout desktop(settings, warnings.Sink());
        EXPECT_EQ(desktop.current(), (ChosenLayout{Names("fr", "oss"), LayoutSource::kSystemFile,
                                                   folder / "keyboard"}));
        // Nothing is followed after a failed start, even where the connection itself was accepted.
        EXPECT_EQ(desktop.fd(), -1);
        EXPECT_TRUE(warnings.Say(c.warning));
    }
}

// The typer types the next text with the layout sway switched to: "z" is
// on the key of "y" in German.
TEST(SwayLayoutTest, AChangeWhileRunningReachesTheTyper) {
    ScratchFolder folder;
    FakeSway sway(folder / "sway.sock");
    sway.SetInputs("[" + kUsKeyboard + "]");
    DesktopSettings settings = Isolated(folder);
    settings.sway_socket = folder / "sway.sock";
    Warnings warnings;
    DesktopLayout desktop(settings, warnings.Sink());
    std::string error;
    std::unique_ptr<Layout> layout = Layout::Create(desktop.current().names, &error);
    ASSERT_NE(layout, nullptr) << error;
    testing::FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    TextTyper typer(*layout, UnicodeInput::kSkip, nullptr);

    sway.SendInputEvent(R"j({"change": "xkb_layout", "input": )j" + kGermanKeyboard + "}");
    ASSERT_TRUE(Readable(desktop.fd()));
    ASSERT_TRUE(desktop.Dispatch());
    // The new layout is compiled into the object the typer was built with, and only then is the
    // typer told. The other way round it would take up the old layout again.
    ASSERT_TRUE(CompileInto(desktop.current(), *layout, warnings.Sink()));
    typer.LayoutChanged();
    typer.Type(std::u32string(U"zy@"), keys);

    // Read with German, the key codes for US "zy@" would not give this text: z and y would change
    // places, and Shift+2 would give a double quote, since @ is AltGr+Q there. The right text thus
    // proves that the typer uses the new layout.
    testing::XkbRecorder german(Names("de"));
    german.FeedAll(keyboard.out);
    EXPECT_TRUE(german.text == U"zy@");
    EXPECT_EQ(layout->description(), "de");
}

// --- GNOME --------------------------------------------------------------------

struct GnomeCase {
    const char* name;
    const char* text;
    std::optional<LayoutNames> layout;
};

// The text is what gsettings prints. 'de+nodeadkeys' splits at the plus into layout and variant,
// and the options are joined with commas. The recent sources come before the configured order, but
// an entry counts only if it is an xkb one and still configured: 'ru' is not, so 'gb' is taken.
// With no recent sources, current 1 picks the second source, ch+fr. "@a(ss) []" is how an empty
// list is printed, with its type in front.
const GnomeCase kGnomeCases[] = {
    {"the first source",
     "org.gnome.desktop.input-sources current uint32 0\n"
     "org.gnome.desktop.input-sources sources [('xkb', 'us'), ('xkb', 'de')]\n",
     Names("us")},
    {"the most recently used first",
     "org.gnome.desktop.input-sources mru-sources [('xkb', 'de+nodeadkeys'), ('xkb', 'us')]\n"
     "org.gnome.desktop.input-sources sources [('xkb', 'us'), ('xkb', 'de+nodeadkeys')]\n"
     "org.gnome.desktop.input-sources xkb-options ['lv3:ralt_switch', 'compose:rctrl']\n",
     Names("de", "nodeadkeys", "lv3:ralt_switch,compose:rctrl")},
    {"an input method before the layouts",
     "org.gnome.desktop.input-sources mru-sources [('ibus', 'anthy'), ('xkb', 'fr+oss')]\n"
     "org.gnome.desktop.input-sources sources [('xkb', 'us'), ('ibus', 'anthy'), ('xkb', "
     "'fr+oss')]\n",
     Names("fr", "oss")},
    {"a recent source no longer configured",
     "org.gnome.desktop.input-sources mru-sources [('xkb', 'ru')]\n"
     "org.gnome.desktop.input-sources sources [('xkb', 'gb')]\n",
     Names("gb")},
    {"the current index",
     "org.gnome.desktop.input-sources current uint32 1\n"
     "org.gnome.desktop.input-sources mru-sources @a(ss) []\n"
     "org.gnome.desktop.input-sources sources [('xkb', 'us'), ('xkb', \"ch+fr\")]\n"
     "org.gnome.desktop.input-sources xkb-options @as []\n",
     Names("ch", "fr")},
    {"no xkb source", "org.gnome.desktop.input-sources sources [('ibus', 'anthy')]\n",
     std::nullopt},
    {"nothing configured", "org.gnome.desktop.input-sources sources @a(ss) []\n", std::nullopt},
};

TEST(GnomeLayoutTest, ReadsTheInputSources) {
    for (const GnomeCase& c : kGnomeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseGnomeInputSources(c.text), c.layout);
    }
}

// A gsettings that prints the folder's file for list-recursively and, as
// monitor, a line for each line written to a pipe.
std::string FakeGsettings(const ScratchFolder& folder, const char* list_command) {
    std::string program = folder / "gsettings";
    // The stream is a temporary and closed at the end of this statement. That matters because
    // Linux refuses to execute a file that is still open for writing. list_command runs after dir
    // is set, so it may use $dir.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "dir=$(dirname \"$0\")\n"
                           << "[ \"$2\" = org.gnome.desktop.input-sources ] || exit 1\n"
                           << "case \"$1\" in\n"
                           << "list-recursively) " << list_command << " ;;\n"
                           << "monitor) exec cat \"$dir/monitor.fifo\" ;;\n"
                           << "*) exit 1 ;;\n"
                           << "esac\n";
    chmod(program.c_str(), 0755);
    // The monitor branch opens this pipe with exec, so cat takes the place of the shell, and
    // ending the process that was started ends the reader too.
    mkfifo((folder / "monitor.fifo").c_str(), 0600);
    return program;
}

TEST(GnomeLayoutTest, ReadsThroughGsettingsAndFollowsTheMonitor) {
    ScratchFolder folder;
    folder.Write("sources",
                 "org.gnome.desktop.input-sources sources [('xkb', 'us'), ('xkb', 'de')]\n");
    DesktopSettings settings = Isolated(folder);
    settings.gnome = true;
    settings.gsettings = FakeGsettings(folder, "cat \"$dir/sources\"");
    // Held open for writing so that the monitor's reading end sees no end.
    int monitor = open((folder / "monitor.fifo").c_str(), O_RDWR | O_CLOEXEC);
    // Opened for reading and writing, which on Linux does not wait for the other end; opening for
    // writing alone would block here, as no monitor runs yet.
    ASSERT_GE(monitor, 0);
    Warnings warnings;
    {
        // The inner scope ends the DesktopLayout before the pipe is closed. It does not see the
        // monitor end, and the check for no warnings after the scope can hold.
        DesktopLayout desktop(settings, warnings.Sink());
        EXPECT_EQ(desktop.current().source, LayoutSource::kGnome);
        EXPECT_EQ(desktop.current().names, Names("us"));
        ASSERT_GE(desktop.fd(), 0);

        // The file changes before the monitor's line is written, so that a read set off by the
        // line finds the new text.
        folder.Write("sources",
                     "org.gnome.desktop.input-sources mru-sources [('xkb', 'de')]\n"
                     "org.gnome.desktop.input-sources sources [('xkb', 'us'), ('xkb', 'de')]\n");
        const char line[] = "mru-sources: [('xkb', 'de')]\n";
        ASSERT_EQ(write(monitor, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
        ASSERT_TRUE(Readable(desktop.fd()));
        EXPECT_TRUE(desktop.Dispatch());
        EXPECT_EQ(desktop.current().names, Names("de"));
        EXPECT_EQ(Describe(desktop.current()), "de from GNOME (org.gnome.desktop.input-sources)");
    }
    close(monitor);
    // The message is evaluated only if the check fails, that is, when there is a first line to
    // show.
    EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
}

TEST(GnomeLayoutTest, WhenGsettingsFailsTheSystemLayoutIsUsed) {
    struct Case {
        const char* name;
        const char* list_command;
    };
    // The first case prints a usable German source and then exits with 1; the expected gb shows
    // that output of a failed run is dropped. The second succeeds but names nothing, and the third
    // runs far longer than the timeout set below.
    const Case cases[] = {
        {"fails after output",
         "echo \"org.gnome.desktop.input-sources sources [('xkb', 'de')]\"; exit 1"},
        {"names no layout", "echo 'org.gnome.desktop.input-sources sources @a(ss) []'"},
        {"hangs", "exec sleep 600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::ofstream(folder / "keyboard") << "XKBLAYOUT=gb\n";
        DesktopSettings settings = Isolated(folder);
        settings.gnome = true;
        settings.gsettings = FakeGsettings(folder, c.list_command);
        settings.timeout_ms = 300;
        Warnings warnings;
        DesktopLayout desktop(settings, warnings.Sink());
        EXPECT_EQ(desktop.current().source, LayoutSource::kSystemFile);
        EXPECT_EQ(desktop.current().names.layout, "gb");
        EXPECT_EQ(desktop.fd(), -1);
        EXPECT_TRUE(warnings.Say("cannot read GNOME's input sources"));
    }
}

// --- KDE ----------------------------------------------------------------------

struct KdeCase {
    const char* name;
    const char* text;
    std::optional<LayoutNames> layout;
};

// The first entry of LayoutList counts, with the variant at the same position: "oss," gives oss to
// fr and nothing to us. Use has to be present and true, and keys are taken from the [Layout]
// section alone, so the [Other] case yields nothing.
const KdeCase kKdeCases[] = {
    {"a list", "[Layout]\nDisplayNames=,\nLayoutList=de,us\nUse=true\n", Names("de")},
    {"variants, model and options",
     "[$Version]\nupdate_info=kxkb_variants.upd:split-variants\n\n"
     "[Layout]\nLayoutList=fr,us\nModel=pc105\nOptions=grp:alt_shift_toggle,lv3:ralt_switch\n"
     "ResetOldOptions=true\nUse=true\nVariantList=oss,\n",
     Names("fr", "oss", "grp:alt_shift_toggle,lv3:ralt_switch", "pc105")},
    {"not used", "[Layout]\nLayoutList=de\nUse=false\n", std::nullopt},
    {"no Use line", "[Layout]\nLayoutList=de\n", std::nullopt},
    {"another section's list", "[Other]\nLayoutList=de\nUse=true\n[Layout]\n", std::nullopt},
    {"an empty list", "[Layout]\nLayoutList=\nUse=true\n", std::nullopt},
};

TEST(KdeLayoutTest, ReadsKxkbrc) {
    for (const KdeCase& c : kKdeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseKxkbrc(c.text), c.layout);
    }
}

TEST(KdeLayoutTest, FollowsTheFileWithInotify) {
    ScratchFolder folder;
    DesktopSettings settings = Isolated(folder);
    settings.kde = true;
    settings.kxkbrc = folder / "kxkbrc";
    Warnings warnings;
    DesktopLayout desktop(settings, warnings.Sink());
    // Missing: the system's layout, and the file is waited for.
    EXPECT_EQ(desktop.current().source, LayoutSource::kDefault);
    // inotify cannot watch a file that does not exist, so a valid descriptor here means that the
    // wait does not depend on the file.
    ASSERT_GE(desktop.fd(), 0);

    folder.Write("kxkbrc", "[Layout]\nLayoutList=de,us\nVariantList=nodeadkeys,\nUse=true\n");
    ASSERT_TRUE(Readable(desktop.fd()));
    EXPECT_TRUE(desktop.Dispatch());
    EXPECT_EQ(desktop.current(),
              (ChosenLayout{Names("de", "nodeadkeys"), LayoutSource::kKde, folder / "kxkbrc"}));

    // Another file of the folder changes nothing.
    folder.Write("kdeglobals", "[General]\n");
    ASSERT_TRUE(Readable(desktop.fd()));
    EXPECT_FALSE(desktop.Dispatch());

    // This version has no VariantList, so the nodeadkeys of the earlier one must not linger.
    folder.Write("kxkbrc", "[Layout]\nLayoutList=us,de\nUse=true\n");
    ASSERT_TRUE(Readable(desktop.fd()));
    EXPECT_TRUE(desktop.Dispatch());
    EXPECT_EQ(desktop.current().names, Names("us"));

    fs::remove(folder / "kxkbrc");
    ASSERT_TRUE(Readable(desktop.fd()));
    EXPECT_TRUE(desktop.Dispatch());
    EXPECT_EQ(desktop.current().source, LayoutSource::kDefault);
    // A file that is missing at the start or removed later is an ordinary state and is not
    // reported.
    EXPECT_TRUE(warnings.lines.empty());
}

// --- The environment ----------------------------------------------------------

TEST(DesktopLayoutTest, TheEnvironmentWinsOverEveryDesktop) {
    ScratchFolder folder;
    FakeSway sway(folder / "sway.sock");
    sway.SetInputs("[" + kGermanKeyboard + "]");
    folder.Write("kxkbrc", "[Layout]\nLayoutList=fr\nUse=true\n");
    DesktopSettings settings = Isolated(folder);
    settings.environment = Names("gb", "extd");
    settings.sway_socket = folder / "sway.sock";
    settings.gnome = true;
    // Running this missing program would leave a warning, and the sway and KDE sources name other
    // layouts, de and fr. The empty list of warnings at the end thus shows that the others were
    // not even tried.
    settings.gsettings = folder / "no-such-gsettings";
    settings.kde = true;
    settings.kxkbrc = folder / "kxkbrc";
    Warnings warnings;
    DesktopLayout desktop(settings, warnings.Sink());
    EXPECT_EQ(desktop.current().source, LayoutSource::kEnvironment);
    EXPECT_EQ(desktop.current().names, Names("gb", "extd"));
    EXPECT_EQ(Describe(desktop.current()), "gb(extd) from the environment (XKB_DEFAULT_*)");
    EXPECT_EQ(desktop.fd(), -1);
    EXPECT_TRUE(warnings.lines.empty());
}

TEST(DesktopLayoutTest, SettingsComeFromTheEnvironment) {
    ScopedEnv layout("XKB_DEFAULT_LAYOUT", nullptr), variant("XKB_DEFAULT_VARIANT", "nodeadkeys");
    ScopedEnv rules("XKB_DEFAULT_RULES", nullptr), model("XKB_DEFAULT_MODEL", nullptr);
    ScopedEnv options("XKB_DEFAULT_OPTIONS", nullptr);
    ScopedEnv sway("SWAYSOCK", "/run/user/1000/sway-ipc.sock");
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    ScopedEnv config("XDG_CONFIG_HOME", "/home/u/conf"), home("HOME", "/home/u");
    DesktopSettings settings = DesktopSettingsFromEnvironment();
    // A variant alone is enough to make the environment count, with the layout left empty.
    EXPECT_EQ(settings.environment, Names("", "nodeadkeys"));
    EXPECT_EQ(settings.sway_socket, "/run/user/1000/sway-ipc.sock");
    // XDG_CURRENT_DESKTOP is a list separated by colons; GNOME is found as its second entry.
    EXPECT_TRUE(settings.gnome);
    EXPECT_FALSE(settings.kde);
    EXPECT_EQ(settings.kxkbrc, "/home/u/conf/kxkbrc");

    // These shadow the values set above for the rest of the test. An empty variant counts as not
    // set, so no override is left, and without XDG_CONFIG_HOME the path is built from HOME and
    // .config.
    ScopedEnv no_variant("XKB_DEFAULT_VARIANT", ""), kde("XDG_CURRENT_DESKTOP", "KDE");
    ScopedEnv no_config("XDG_CONFIG_HOME", nullptr);
    settings = DesktopSettingsFromEnvironment();
    EXPECT_FALSE(settings.environment.has_value());
    EXPECT_FALSE(settings.gnome);
    EXPECT_TRUE(settings.kde);
    EXPECT_EQ(settings.kxkbrc, "/home/u/.config/kxkbrc");
}

}  // namespace
}  // namespace zelta::hook::evdev
