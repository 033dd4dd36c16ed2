/*
 * Finds the keyboard layout the desktop uses, as xkb names, and follows its changes.
 * DesktopLayout's constructor tries the environment, sway, GNOME, KDE and the system's file in
 * that order, and at most one source is then followed through the descriptor from fd(). Dispatch()
 * reads what came there, works out the layout again and returns true only when current_ changed,
 * so CompileInto need run only then. When the source is lost, StopFollowing closes it and the last
 * layout stays. The helpers before DesktopLayout parse JSON, frame sway's messages, run gsettings
 * and read settings text.
 */
#include "platform/hook/evdev/desktop_layout.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <xkbcommon/xkbregistry.h>

#include "common/unique_fd.h"
#include "common/utf8.h"
#include "platform/hook/evdev/device_io.h"

// Handed to posix_spawnp, so that a started program sees the same session variables as this
// process.
extern char** environ;

namespace zelta::hook::evdev {

namespace {

// --- A small JSON reader, for sway's replies --------------------------------

struct Json {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    // Also holds a bool, as 1 for true and 0 for false.
    double number = 0;
    std::string text;
    std::vector<Json> items;  // array, or an object's values
    // An object's keys, one for each of items: a vector of pairs would need
    // Json complete where it is declared.
    std::vector<std::string> keys;

    // A linear search in which the first of two equal keys wins. The pointer goes into items, so
    // it is valid only while this object is neither changed nor destroyed. A value that is not an
    // object has no keys and gives nullptr.
    const Json* Member(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size() && i < items.size(); ++i) {
            if (keys[i] == key) return &items[i];
        }
        return nullptr;
    }
    // A missing member and one of another kind both give an empty string, so callers cannot tell
    // them from a member that is empty.
    std::string String(std::string_view key) const {
        const Json* value = Member(key);
        return value != nullptr && value->kind == Kind::kString ? value->text : std::string();
    }
};

// Recursive descent with a depth limit, so that a hostile reply cannot
// exhaust the stack.
class JsonReader {
  public:
    // Only a view is kept, so the text must outlive the reader. The Json it produces owns copies
    // of its strings and may outlive both.
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::optional<Json> Document() {
        Json value;
        if (!Value(value, 0)) return std::nullopt;
        Space();
        // Anything but white space after the value refuses the whole text: "[] x" is no document,
        // though "[]" alone is.
        if (at_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    static constexpr int kMaxDepth = 64;

    void Space() {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr) ++at_;
    }
    // White space before c is consumed even when c does not follow, which does no harm because a
    // value may have space in front of it anyway.
    bool Take(char c) {
        Space();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Compares a prefix only. For "trueish" it takes "true", and the letters left over make the
    // caller's next step fail.
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool Value(Json& out, int depth) {
        // The outermost value has depth 0 and each array or object adds one, so a value at depth
        // 64 is still read and one at depth 65 fails the document.
        if (depth > kMaxDepth) return false;
        Space();
        if (at_ >= text_.size()) return false;
        char c = text_[at_];
        if (c == '{') return Object(out, depth);
        if (c == '[') return Array(out, depth);
        if (c == '"') {
            out.kind = Json::Kind::kString;
            return String(out.text);
        }
        if (Word("true") || Word("false")) {
            out.kind = Json::Kind::kBool;
            out.number = c == 't';
            return true;
        }
        // Nothing is stored, since out is a fresh Json whose kind is kNull already.
        if (Word("null")) return true;
        return Number(out);
    }

    bool Number(Json& out) {
        const char* start = text_.data() + at_;
        // strtod needs a terminated string and the view need not have one, so at most 64
        // characters are copied. For "1.5,2" it stops at the comma, and at_ moves on by 3.
        std::string copy(start, std::min<std::size_t>(text_.size() - at_, 64));
        char* end = nullptr;
        out.number = std::strtod(copy.c_str(), &end);
        if (end == copy.c_str()) return false;
        out.kind = Json::Kind::kNumber;
        at_ += static_cast<std::size_t>(end - copy.c_str());
        return true;
    }

    bool Array(Json& out, int depth) {
        out.kind = Json::Kind::kArray;
        ++at_;
        if (Take(']')) return true;
        do {
            // The element is built in place and filled through a reference. The recursion grows
            // only the element's own items, never this vector, so the reference stays good. A
            // trailing comma fails, because ']' does not start a value.
            out.items.emplace_back();
            if (!Value(out.items.back(), depth + 1)) return false;
        } while (Take(','));
        return Take(']');
    }

    bool Object(Json& out, int depth) {
        out.kind = Json::Kind::kObject;
        ++at_;
        if (Take('}')) return true;
        do {
            Space();
            std::string key;
            // The quote is tested before String() is called, since String() skips one character
            // without looking at it.
            if (at_ >= text_.size() || text_[at_] != '"' || !String(key) || !Take(':'))
                return false;
            // Key and value are added as a pair, so keys[i] belongs to items[i], which Member()
            // relies on.
            out.keys.push_back(std::move(key));
            out.items.emplace_back();
            if (!Value(out.items.back(), depth + 1)) return false;
        } while (Take(','));
        return Take('}');
    }

    // Reads exactly four hex digits, most significant first: "00e9" gives 0, 0, 14 and then 14 *
    // 16 + 9 = 233. Setting bit 0x20 turns a capital letter into a small one, so "00E9" gives the
    // same.
    bool Hex4(std::uint32_t& out) {
        if (text_.size() - at_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[at_++];
            int digit = std::isxdigit(static_cast<unsigned char>(c))
                            ? (std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                           : (c | 0x20) - 'a' + 10)
                            : -1;
            if (digit < 0) return false;
            out = out * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    bool Escape(std::string& out) {
        if (at_ >= text_.size()) return false;
        char c = text_[at_++];
        const char* from = "\"\\/bfnrt";
        const char* to = "\"\\/\b\f\n\r\t";
        // from and to run in parallel: the position of c in one picks the character from the
        // other, so 'n' gives a line feed. strchr also finds the terminating zero, hence the test
        // for '\0'.
        if (const char* p = std::strchr(from, c); p != nullptr && c != '\0') {
            out += to[p - from];
            return true;
        }
        if (c != 'u') return false;
        std::uint32_t code = 0;
        if (!Hex4(code)) return false;
        // A character above U+FFFF comes as two escapes, a high half and a low half. D83D with
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without its partner fails
        // the document, as it has no valid UTF-8 form.
        if (code >= 0xD800 && code < 0xDC00 && Word("\\u")) {
            std::uint32_t low = 0;
            if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xD800 && code < 0xE000) {
            return false;
        }
        char bytes[kMaxUtf8Length];
        out.append(bytes, EncodeUtf8(code, bytes));
        return true;
    }

    // Expects at_ on the opening quote and leaves it after the closing one. Bytes other than quote
    // and backslash are copied as they are, so UTF-8 passes through unchanged. Text that ends
    // before the closing quote fails.
    bool String(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '"') return true;
            if (c == '\\') {
                if (!Escape(out)) return false;
            } else {
                out += c;
            }
        }
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// --- Sway's IPC ---------------------------------------------------------------

constexpr char kSwayMagic[] = "i3-ipc";
// The six characters of the magic without the terminating zero, which is not sent.
constexpr std::size_t kSwayMagicSize = 6;
// The magic is followed by two 32-bit numbers, the payload's length and the message type, so a
// header takes 14 bytes.
constexpr std::size_t kSwayHeaderSize = kSwayMagicSize + 8;
constexpr std::uint32_t kSwaySubscribe = 2;
constexpr std::uint32_t kSwayGetInputs = 100;
// Its top bit is set, unlike in the two request types above, so an event is not mistaken for the
// reply to one of them.
constexpr std::uint32_t kSwayInputEvent = 0x80000015;
// Far above any real reply; a larger length means the stream is not sway's.
constexpr std::uint32_t kSwayMaxPayload = 16u << 20;

struct SwayMessage {
    std::uint32_t type = 0;
    std::string payload;
};

// Builds the layout that TakeSwayMessage reads back, with the numbers in the machine's own byte
// order. The 9-byte payload ["input"] makes a frame of 6 + 8 + 9 = 23 bytes.
std::string SwayFrame(std::uint32_t type, std::string_view payload) {
    std::string frame(kSwayMagic, kSwayMagicSize);
    std::uint32_t header[2] = {static_cast<std::uint32_t>(payload.size()), type};
    frame.append(reinterpret_cast<const char*>(header), sizeof header);
    frame.append(payload);
    return frame;
}

enum class FrameStatus { kIncomplete, kComplete, kBad };

// Takes one whole message off the front of buffer.
FrameStatus TakeSwayMessage(std::string& buffer, SwayMessage& out) {
    // With less than a whole header or payload the buffer stays untouched, so the caller can
    // append more bytes and try again.
    if (buffer.size() < kSwayHeaderSize) return FrameStatus::kIncomplete;
    if (buffer.compare(0, kSwayMagicSize, kSwayMagic) != 0) return FrameStatus::kBad;
    std::uint32_t header[2];
    // Copied out with memcpy because the numbers start 6 bytes into the buffer, where a 32-bit
    // read may be misaligned.
    std::memcpy(header, buffer.data() + kSwayMagicSize, sizeof header);
    // Tested before the payload is awaited; otherwise a nonsense length would keep the buffer
    // growing while the message stayed incomplete.
    if (header[0] > kSwayMaxPayload) return FrameStatus::kBad;
    if (buffer.size() < kSwayHeaderSize + header[0]) return FrameStatus::kIncomplete;
    out.type = header[1];
    out.payload = buffer.substr(kSwayHeaderSize, header[0]);
    buffer.erase(0, kSwayHeaderSize + header[0]);
    return FrameStatus::kComplete;
}

// Returns a descriptor that the caller must close, or -1 with *error set.
int ConnectUnix(const std::string& path, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, because the terminating zero needs a byte of sun_path.
    if (path.size() >= sizeof address.sun_path) {
        *error = "the socket path is too long";
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        *error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
        // turns a closed peer into an error return; without it SIGPIPE could end the host process.
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// Rounds up, so that with 0.3 ms left poll waits 1 ms instead of spinning on 0. Past the deadline
// it gives 0, with which poll still reports data that is already there.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until buffer holds the reply of type (events before it stay in
// buffer for later), or the deadline.
bool ReadSwayReply(int fd, std::uint32_t type, std::string& buffer, SwayMessage& reply,
                   int timeout_ms, std::string* error) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string events;
    for (;;) {
        // The buffer is tried before poll, since an earlier read may already have brought the
        // whole reply, and poll knows nothing of bytes that have left the socket.
        FrameStatus status = TakeSwayMessage(buffer, reply);
        if (status == FrameStatus::kBad) {
            *error = "the reply is not sway's IPC";
            return false;
        }
        if (status == FrameStatus::kComplete) {
            if (reply.type == type) {
                // Messages that came before the reply go back in front of the bytes that came
                // after it, so that DispatchSway later sees them in their order of arrival.
                buffer.insert(0, events);
                return true;
            }
            events += SwayFrame(reply.type, reply.payload);
            continue;
        }
        // The deadline is fixed at the start, so unrelated events arriving meanwhile do not extend
        // the wait.
        pollfd pfd{fd, POLLIN, 0};
        int ready = poll(&pfd, 1, MsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            *error = "sway did not answer in time";
            return false;
        }
        char bytes[4096];
        ssize_t n = read(fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "sway closed the connection";
            return false;
        }
        buffer.append(bytes, static_cast<std::size_t>(n));
    }
}

bool SwayRequest(int fd, std::uint32_t type, std::string_view payload, std::string& buffer,
                 SwayMessage& reply, int timeout_ms, std::string* error) {
    if (!WriteAll(fd, SwayFrame(type, payload))) {
        *error = std::string("cannot write to sway: ") + std::strerror(errno);
        return false;
    }
    return ReadSwayReply(fd, type, buffer, reply, timeout_ms, error);
}

SwayKeyboard KeyboardOf(const Json& input) {
    SwayKeyboard keyboard{input.String("identifier"), input.String("name"),
                          input.String("xkb_active_layout_name")};
    const Json* names = input.Member("xkb_layout_names");
    const Json* index = input.Member("xkb_active_layout_index");
    // Only when the active name is absent is it looked up by index: index 1 with the names
    // "English (US)" and "German" gives "German". The range test comes before the cast, as
    // converting a negative or huge double to an integer is undefined.
    if (keyboard.active_layout.empty() && names != nullptr && index != nullptr &&
        names->kind == Json::Kind::kArray && index->kind == Json::Kind::kNumber &&
        index->number >= 0 && index->number < static_cast<double>(names->items.size())) {
        const Json& name = names->items[static_cast<std::size_t>(index->number)];
        if (name.kind == Json::Kind::kString) keyboard.active_layout = name.text;
    }
    return keyboard;
}

bool IsKeyboard(const Json& input) {
    return input.kind == Json::Kind::kObject && input.String("type") == "keyboard";
}

// --- Running a program --------------------------------------------------------

// Starts argv with its standard output on a pipe (returned in *out_fd),
// standard input and error on /dev/null, and the signals a host may block
// (zelta-cli run blocks the stop signals) unblocked and at their defaults.
pid_t Spawn(const std::vector<std::string>& argv, int* out_fd) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    // Both ends are closed on every return except for the read end released on success. Closing
    // the parent's write end matters: while it was open, the reader would never see the end of the
    // output.
    UniqueFd read_end(pipe_fds[0]), write_end(pipe_fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The pipe's own descriptors close on exec, and the duplicate made here is the one the program
    // keeps.
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    // args points into argv's strings and so is valid only while argv is; the null pointer added
    // below ends the list as exec requires.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks the program up in PATH and returns an error number instead of setting
    // errno.
    int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    *out_fd = read_end.release();
    return pid;
}

// Collects the exit status so that no zombie process remains, and starts again when a signal
// interrupts the wait.
void Reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Runs argv and collects its output; false when it cannot start, overruns
// the timeout (it is killed) or does not exit with 0.
bool RunProgram(const std::vector<std::string>& argv, int timeout_ms, std::string* out) {
    int fd = -1;
    pid_t pid = Spawn(argv, &fd);
    if (pid < 0) return false;
    UniqueFd pipe(fd);
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    constexpr std::size_t kMostOutput = 1 << 20;
    bool ended = false;
    // Three things end the loop: the end of the output, the deadline, and output that reaches 1
    // MiB. Only the first sets ended; after the others the program is killed and its output counts
    // as failed.
    while (!ended && out->size() < kMostOutput) {
        pollfd pfd{pipe.get(), POLLIN, 0};
        int ready = poll(&pfd, 1, MsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char bytes[4096];
        ssize_t n = read(pipe.get(), bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ended = true;
        if (n > 0) out->append(bytes, static_cast<std::size_t>(n));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        Reap(pid);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal counts as failed, whatever it printed before.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- GNOME's GVariant text and KDE's INI --------------------------------------

// The string literals of a GVariant's text form, in order: [('xkb', 'us')]
// gives "xkb", "us".
std::vector<std::string> GVariantStrings(std::string_view text) {
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char quote = text[i];
        if (quote != '\'' && quote != '"') continue;
        std::string value;
        for (++i; i < text.size() && text[i] != quote; ++i) {
            // A backslash is dropped and the character after it is taken as it is, so that an
            // escaped quote does not end the string: 'it\'s' gives it's.
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            value += text[i];
        }
        strings.push_back(std::move(value));
    }
    return strings;
}

// "de+nodeadkeys" is layout de, variant nodeadkeys.
LayoutNames FromXkbSource(const std::string& id) {
    LayoutNames names;
    std::size_t plus = id.find('+');
    // Without a plus sign the position is npos, and substr then takes the whole id, so "us" is
    // layout us with no variant.
    names.layout = id.substr(0, plus);
    if (plus != std::string::npos) names.variant = id.substr(plus + 1);
    return names;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += ',';
        joined += part;
    }
    return joined;
}

// "us,de" gives "us"; a list without a comma is returned whole, and ",nodeadkeys" gives an empty
// first entry.
std::string FirstOfList(const std::string& list) {
    return list.substr(0, list.find(','));
}

// " us\r" gives "us". The carriage return is included because getline leaves it at the end of a
// line that ends in CR LF.
std::string Trim(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(start, end - start + 1));
}

// nullopt means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The variable is a list split by colons, compared entry by entry without regard to case:
// "ubuntu:GNOME" names GNOME. Lengths are compared first, so that "GNOME-Classic" does not match
// and strncasecmp stays within the entry.
bool NamesDesktop(const char* desktops, std::string_view wanted) {
    if (desktops == nullptr) return false;
    std::string_view list(desktops);
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        std::string_view entry = list.substr(0, colon);
        if (entry.size() == wanted.size() &&
            strncasecmp(entry.data(), wanted.data(), wanted.size()) == 0)
            return true;
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return false;
}

// "/kxkbrc" gives "/" rather than an empty string, and a name without a slash gives ".", so the
// result can always be watched.
std::string Folder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

// Gives text such as "de(nodeadkeys) from /path/file". An empty layout is shown as "us".
std::string Describe(const ChosenLayout& layout) {
    std::string text = layout.names.layout.empty() ? "us" : layout.names.layout;
    if (!layout.names.variant.empty()) text += "(" + layout.names.variant + ")";
    switch (layout.source) {
        case LayoutSource::kEnvironment:
            return text + " from the environment (XKB_DEFAULT_*)";
        case LayoutSource::kSway:
            return text + " from sway (keyboard \"" + layout.origin + "\")";
        case LayoutSource::kGnome:
            return text + " from GNOME (org.gnome.desktop.input-sources)";
        case LayoutSource::kKde:
            return text + " from KDE (" + layout.origin + ")";
        case LayoutSource::kSystemFile:
            return text + " from " + layout.origin;
        case LayoutSource::kDefault:
            break;
    }
    return text + " (the default)";
}

DesktopSettings DesktopSettingsFromEnvironment() {
    DesktopSettings settings;
    // Lets ChooseSwayKeyboard prefer the keyboard of that name in sway's list, when it is there.
    settings.own_keyboard = kVirtualKeyboardName;
    const char* vars[] = {"XKB_DEFAULT_RULES", "XKB_DEFAULT_MODEL", "XKB_DEFAULT_LAYOUT",
                          "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_OPTIONS"};
    std::string values[5];
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        const char* value = std::getenv(vars[i]);
        // A variable that is set but empty counts as unset. One that has a value is enough to make
        // the environment the source, and the others then stay empty.
        if (value != nullptr && value[0] != '\0') {
            values[i] = value;
            any = true;
        }
    }
    if (any)
        settings.environment = LayoutNames{values[0], values[1], values[2], values[3], values[4]};
    if (const char* sway = std::getenv("SWAYSOCK"); sway != nullptr) settings.sway_socket = sway;
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    settings.gnome = NamesDesktop(desktops, "GNOME");
    settings.kde = NamesDesktop(desktops, "KDE");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME. With neither usable, kxkbrc is not
    // set here.
    if (config != nullptr && config[0] == '/') {
        settings.kxkbrc = std::string(config) + "/kxkbrc";
    } else if (home != nullptr && home[0] != '\0') {
        settings.kxkbrc = std::string(home) + "/.config/kxkbrc";
    }
    return settings;
}

// An empty array, or one without keyboards, is a success with an empty list, for which SwayLayout
// takes the system's layout. nullopt is kept for a reply that cannot be read.
std::optional<std::vector<SwayKeyboard>> ParseSwayInputs(std::string_view json,
                                                         std::string* error) {
    std::optional<Json> document = JsonReader(json).Document();
    if (!document || document->kind != Json::Kind::kArray) {
        *error = "sway's list of inputs is not a JSON array";
        return std::nullopt;
    }
    std::vector<SwayKeyboard> keyboards;
    for (const Json& input : document->items) {
        if (IsKeyboard(input)) keyboards.push_back(KeyboardOf(input));
    }
    return keyboards;
}

std::optional<SwayInputEvent> ParseSwayInputEvent(std::string_view json) {
    std::optional<Json> document = JsonReader(json).Document();
    if (!document || document->kind != Json::Kind::kObject) return std::nullopt;
    const Json* input = document->Member("input");
    if (input == nullptr || input->kind != Json::Kind::kObject) return std::nullopt;
    // The device's fields are filled in even when it is no keyboard, so the caller must test the
    // flag before using them.
    return SwayInputEvent{document->String("change"), IsKeyboard(*input), KeyboardOf(*input)};
}

// Prefers the keyboard called own_name, then the one whose layout changed last, then the first.
// Keyboards without a layout name are passed over, even the preferred one. The result points into
// keyboards, or is nullptr when none has a layout.
const SwayKeyboard* ChooseSwayKeyboard(const std::vector<SwayKeyboard>& keyboards,
                                       std::string_view own_name, std::string_view last_changed) {
    const SwayKeyboard* first = nullptr;
    const SwayKeyboard* changed = nullptr;
    for (const SwayKeyboard& keyboard : keyboards) {
        if (keyboard.active_layout.empty()) continue;
        if (!own_name.empty() && keyboard.name == own_name) return &keyboard;
        if (!last_changed.empty() && keyboard.identifier == last_changed) changed = &keyboard;
        if (first == nullptr) first = &keyboard;
    }
    return changed != nullptr ? changed : first;
}

std::optional<LayoutNames> ParseGnomeInputSources(std::string_view text) {
    std::vector<std::string> sources, mru, options;
    std::size_t current = 0;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // "org.gnome.desktop.input-sources KEY VALUE"
        std::istringstream fields(line);
        std::string schema, key;
        fields >> schema >> key;
        std::string value;
        std::getline(fields, value);
        // With sources [('xkb', 'us'), ('xkb', 'de+nodeadkeys')] the list becomes xkb, us, xkb,
        // de+nodeadkeys: even positions hold types and odd ones ids.
        if (key == "sources") sources = GVariantStrings(value);
        if (key == "mru-sources") mru = GVariantStrings(value);
        if (key == "xkb-options") options = GVariantStrings(value);
        if (key == "current") {
            std::string number = Trim(value);
            // The value may carry its type in front: "uint32 1" loses 7 characters and leaves "1".
            // Text without digits gives 0, the first source.
            if (number.rfind("uint32 ", 0) == 0) number.erase(0, 7);
            current = std::strtoul(number.c_str(), nullptr, 10);
        }
    }
    // Pairs of (type, id); the current source first, then the rest in order.
    auto is_configured = [&](const std::string& id) {
        for (std::size_t i = 0; i + 1 < sources.size(); i += 2) {
            if (sources[i] == "xkb" && sources[i + 1] == id) return true;
        }
        return false;
    };
    std::vector<std::string> order;
    for (std::size_t i = 0; i + 1 < mru.size(); i += 2) {
        // The recently used list comes first, so its first entry that is still configured wins.
        // Sources of another type, such as input methods, are skipped, as they name no xkb layout.
        if (mru[i] == "xkb" && is_configured(mru[i + 1])) order.push_back(mru[i + 1]);
    }
    // Source number current sits at positions 2 * current and 2 * current + 1: for 1 these are 2
    // and 3. It decides only when the recently used list gave nothing.
    if (2 * current + 1 < sources.size() && sources[2 * current] == "xkb")
        order.push_back(sources[2 * current + 1]);
    for (std::size_t i = 0; i + 1 < sources.size(); i += 2) {
        if (sources[i] == "xkb") order.push_back(sources[i + 1]);
    }
    if (order.empty() || order.front().empty()) return std::nullopt;
    // Only the front is used. With us and de+nodeadkeys configured and the latter used most
    // recently, the result is layout de, variant nodeadkeys.
    LayoutNames names = FromXkbSource(order.front());
    // The separate options become one list split by commas, the form in which xkb takes them.
    names.options = Join(options);
    return names;
}

std::optional<LayoutNames> ParseKxkbrc(std::string_view text) {
    std::map<std::string, std::string> layout;
    std::string section;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        if (trimmed.front() == '[') {
            section = trimmed;
            continue;
        }
        std::size_t eq = trimmed.find('=');
        // Keys outside the [Layout] section are ignored, so that one of the same name elsewhere
        // cannot take effect. The split is at the first '=', and a key given twice keeps its last
        // value.
        if (section != "[Layout]" || eq == std::string::npos) continue;
        layout[Trim(trimmed.substr(0, eq))] = Trim(trimmed.substr(eq + 1));
    }
    // A missing key reads as an empty string through operator[], so a file without Use=true gives
    // nullopt and ReadKde takes the system's layout.
    if (layout["Use"] != "true") return std::nullopt;
    LayoutNames names;
    // Only the first layout is used, and the variant is taken from the same position: "us,de" with
    // ",nodeadkeys" gives us without a variant.
    names.layout = Trim(FirstOfList(layout["LayoutList"]));
    if (names.layout.empty()) return std::nullopt;
    names.variant = Trim(FirstOfList(layout["VariantList"]));
    names.model = layout["Model"];
    names.options = layout["Options"];
    return names;
}

std::optional<LayoutNames> LayoutRegistry::Find(const std::string& description) {
    if (!loaded_) {
        // Set before the attempt, so a registry that fails to load is not parsed again and every
        // later lookup gives nullopt.
        loaded_ = true;
        rxkb_context* context = rxkb_context_new(RXKB_CONTEXT_NO_FLAGS);
        if (context != nullptr && rxkb_context_parse_default_ruleset(context)) {
            for (rxkb_layout* layout = rxkb_layout_first(context); layout != nullptr;
                 layout = rxkb_layout_next(layout)) {
                const char* variant = rxkb_layout_get_variant(layout);
                // Sway reports the readable description, such as "German", while compiling needs
                // the short names, hence this map. emplace keeps the first entry when a
                // description occurs twice.
                by_description_.emplace(
                    rxkb_layout_get_description(layout),
                    LayoutNames{"", "", rxkb_layout_get_name(layout), variant ? variant : "", ""});
            }
        }
        // The map owns copies of the strings, so the context can go.
        if (context != nullptr) rxkb_context_unref(context);
    }
    auto it = by_description_.find(description);
    if (it == by_description_.end()) return std::nullopt;
    return it->second;
}

DesktopLayout::DesktopLayout(DesktopSettings settings, WarningSink warn)
    : settings_(std::move(settings)), warn_(std::move(warn)) {
    if (settings_.environment) {
        current_ = {*settings_.environment, LayoutSource::kEnvironment, "XKB_DEFAULT_*"};
        // The environment does not change under a running process, so nothing is opened to follow
        // it.
        return;
    }
    // Each start function that returns false leaves no descriptor open, so the next source can be
    // tried. StartSway and StartGnome have then given a warning.
    if (!settings_.sway_socket.empty() && StartSway()) return;
    if (settings_.gnome && StartGnome()) return;
    if (settings_.kde && !settings_.kxkbrc.empty()) {
        StartKde();
        // KDE is the last desktop tried and needs no fallback here, because ReadKde itself turns
        // to the system's layout.
        return;
    }
    current_ = SystemLayout();
}

DesktopLayout::~DesktopLayout() {
    // The empty reason means no warning: this is an orderly end.
    StopFollowing("");
}

// At most one of the three is open. The value can change when Dispatch() loses its source, so it
// has to be asked for again before each poll.
int DesktopLayout::fd() const {
    if (sway_fd_ >= 0) return sway_fd_;
    if (monitor_fd_ >= 0) return monitor_fd_;
    return inotify_fd_;
}

bool DesktopLayout::Dispatch() {
    if (sway_fd_ >= 0) return DispatchSway();
    if (monitor_fd_ >= 0) return DispatchGnome();
    if (inotify_fd_ >= 0) return DispatchKde();
    return false;
}

ChosenLayout DesktopLayout::SystemLayout() const {
    // A file that is missing or names no layout leads to "us" as the default, so the result always
    // has a layout.
    if (std::optional<std::string> text = ReadFile(settings_.system_file)) {
        LayoutNames names = ParseKeyboardDefaults(*text);
        if (!names.layout.empty()) return {names, LayoutSource::kSystemFile, settings_.system_file};
    }
    return {{"", "", "us", "", ""}, LayoutSource::kDefault, ""};
}

// Its result is what Dispatch() passes on: false for an equal layout, so that an event without
// effect causes no new compilation.
bool DesktopLayout::Update(ChosenLayout layout) {
    if (layout == current_) return false;
    current_ = std::move(layout);
    return true;
}

void DesktopLayout::StopFollowing(const std::string& why) {
    // The warning comes first and names current_, which is left as it is: losing the source does
    // not change the layout.
    if (!why.empty()) warn_(why + "; the layout stays " + Describe(current_));
    for (int* fd : {&sway_fd_, &monitor_fd_, &inotify_fd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    // The monitor would run on without end, so it is killed and then reaped, in that order;
    // waiting first would block.
    if (monitor_pid_ > 0) {
        kill(monitor_pid_, SIGKILL);
        Reap(monitor_pid_);
    }
    monitor_pid_ = -1;
}

// Subscribes first, then asks for the inputs, so that no change falls
// between the two: events that came meanwhile are applied afterwards.
bool DesktopLayout::StartSway() {
    std::string error;
    UniqueFd subscription(ConnectUnix(settings_.sway_socket, &error));
    // Events and the question use separate connections, so the list of inputs arrives on a stream
    // free of events.
    UniqueFd query(subscription.get() >= 0 ? ConnectUnix(settings_.sway_socket, &error) : -1);
    SwayMessage reply;
    std::string query_buffer;
    std::optional<std::vector<SwayKeyboard>> keyboards;
    if (query.get() >= 0 && SwayRequest(subscription.get(), kSwaySubscribe, "[\"input\"]",
                                        sway_buffer_, reply, settings_.timeout_ms, &error)) {
        std::optional<Json> answer = JsonReader(reply.payload).Document();
        const Json* success = answer ? answer->Member("success") : nullptr;
        // The reader stores true as 1, so 0 means that sway answered false.
        if (success == nullptr || success->kind != Json::Kind::kBool || success->number == 0) {
            error = "sway refused the subscription to input events";
        } else if (SwayRequest(query.get(), kSwayGetInputs, "", query_buffer, reply,
                               settings_.timeout_ms, &error)) {
            keyboards = ParseSwayInputs(reply.payload, &error);
        }
    }
    if (!keyboards) {
        warn_("cannot read the layout from sway (" + settings_.sway_socket + "): " + error);
        // Bytes left over from a failed start must not stay in the buffer.
        sway_buffer_.clear();
        return false;
    }
    sway_keyboards_ = std::move(*keyboards);
    sway_fd_ = subscription.release();
    // DispatchSway reads until nothing is left, which on a blocking socket would hang. The flag is
    // set only now, after the blocking exchange above.
    fcntl(sway_fd_, F_SETFL, fcntl(sway_fd_, F_GETFL) | O_NONBLOCK);
    SwayLayout();
    // Events that came along with the reply have already left the socket, so poll would not report
    // them; they are applied here, on top of the list just stored.
    if (!sway_buffer_.empty()) DispatchSway();
    return true;
}

// Chooses the keyboard and its layout; the system's layout when sway names
// none that the registry knows.
bool DesktopLayout::SwayLayout() {
    const SwayKeyboard* keyboard =
        ChooseSwayKeyboard(sway_keyboards_, settings_.own_keyboard, sway_last_changed_);
    if (keyboard == nullptr) return Update(SystemLayout());
    std::optional<LayoutNames> names = registry_.Find(keyboard->active_layout);
    if (!names) {
        ChosenLayout fallback = SystemLayout();
        warn_("sway's layout \"" + keyboard->active_layout +
              "\" is not in xkb's registry; typing with " + Describe(fallback));
        return Update(std::move(fallback));
    }
    // The keyboard's name is kept as the origin, so a change of keyboard counts as a change even
    // when the layout is the same.
    return Update({*names, LayoutSource::kSway, keyboard->name});
}

bool DesktopLayout::DispatchSway() {
    char bytes[4096];
    for (;;) {
        // Everything available is read before any message is taken, as one message may span
        // several reads and one read may hold several messages. A result of 0 means that sway
        // closed the connection.
        ssize_t n = read(sway_fd_, bytes, sizeof bytes);
        if (n > 0) {
            sway_buffer_.append(bytes, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        StopFollowing("sway's IPC closed");
        return false;
    }
    bool changed_keyboards = false;
    SwayMessage message;
    for (;;) {
        FrameStatus status = TakeSwayMessage(sway_buffer_, message);
        if (status == FrameStatus::kIncomplete) break;
        if (status == FrameStatus::kBad) {
            StopFollowing("sway's IPC sent what is not a message");
            return false;
        }
        if (message.type != kSwayInputEvent) continue;
        std::optional<SwayInputEvent> event = ParseSwayInputEvent(message.payload);
        if (!event || !event->keyboard) continue;
        // The old entry is removed and the new one added at the end, so each identifier stays in
        // the list once; for "removed" nothing is added back.
        std::erase_if(sway_keyboards_, [&](const SwayKeyboard& k) {
            return k.identifier == event->input.identifier;
        });
        if (event->change != "removed") sway_keyboards_.push_back(event->input);
        // Only a change of layout or keymap makes this the last changed keyboard; one that was
        // merely added does not take over.
        if (event->change == "xkb_layout" || event->change == "xkb_keymap")
            sway_last_changed_ = event->input.identifier;
        changed_keyboards = true;
    }
    // The layout is worked out once for the whole batch, from the list as it stands after the last
    // event.
    return changed_keyboards && SwayLayout();
}

// Blocks for up to timeout_ms while gsettings runs. nullopt covers a program that failed as well
// as output without a usable xkb source.
std::optional<ChosenLayout> DesktopLayout::ReadGnome() {
    std::string output;
    if (!RunProgram({settings_.gsettings, "list-recursively", "org.gnome.desktop.input-sources"},
                    settings_.timeout_ms, &output)) {
        return std::nullopt;
    }
    std::optional<LayoutNames> names = ParseGnomeInputSources(output);
    if (!names) return std::nullopt;
    return ChosenLayout{*names, LayoutSource::kGnome, "org.gnome.desktop.input-sources"};
}

bool DesktopLayout::StartGnome() {
    std::optional<ChosenLayout> layout = ReadGnome();
    if (!layout) {
        warn_("cannot read GNOME's input sources with " + settings_.gsettings);
        return false;
    }
    current_ = std::move(*layout);
    monitor_pid_ =
        Spawn({settings_.gsettings, "monitor", "org.gnome.desktop.input-sources"}, &monitor_fd_);
    // Still a success, since the layout itself was read; it just will not be followed, and fd()
    // has nothing to offer.
    if (monitor_pid_ < 0) {
        monitor_fd_ = -1;
        warn_("cannot follow GNOME's input sources: " + settings_.gsettings + " monitor");
    }
    return true;
}

// Each line of `gsettings monitor` is a change; the whole set is read again,
// as a change of sources often comes with one of mru-sources.
bool DesktopLayout::DispatchGnome() {
    char bytes[4096];
    // One read for each call, because the pipe blocks when empty. The text is not looked at, and
    // anything left in the pipe makes it readable again at the next poll.
    ssize_t n = read(monitor_fd_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) return false;
    // The end of the pipe means that the monitor is gone; StopFollowing reaps it.
    if (n <= 0) {
        StopFollowing(settings_.gsettings + " monitor ended, GNOME's changes are not followed");
        return false;
    }
    std::optional<ChosenLayout> layout = ReadGnome();
    if (!layout) {
        ChosenLayout fallback = SystemLayout();
        warn_("GNOME's input sources cannot be read; typing with " + Describe(fallback));
        return Update(std::move(fallback));
    }
    return Update(std::move(*layout));
}

ChosenLayout DesktopLayout::ReadKde() const {
    std::optional<std::string> text = ReadFile(settings_.kxkbrc);
    std::optional<LayoutNames> names = text ? ParseKxkbrc(*text) : std::nullopt;
    if (!names) return SystemLayout();
    return {*names, LayoutSource::kKde, settings_.kxkbrc};
}

// The folder is watched rather than the file: KDE saves by renaming a new
// file over it, and a file that does not exist yet may be written later.
void DesktopLayout::StartKde() {
    current_ = ReadKde();
    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::string folder = Folder(settings_.kxkbrc);
    // When watching fails, the layout just read stays in use and only the following of changes is
    // given up.
    if (inotify_fd_ < 0 ||
        inotify_add_watch(inotify_fd_, folder.c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) < 0) {
        StopFollowing("cannot watch " + folder + " for changes of kxkbrc");
    }
}

bool DesktopLayout::DispatchKde() {
    // The kernel writes inotify_event structures into this buffer, so it must have their
    // alignment.
    alignas(inotify_event) char bytes[4096];
    const std::string name = BaseName(settings_.kxkbrc);
    bool touched = false;
    for (;;) {
        ssize_t n = read(inotify_fd_, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        // The descriptor does not block, so an empty queue ends the loop here as an error return.
        if (n <= 0) break;
        for (char* p = bytes; p < bytes + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // The kernel sends this when the watch is gone, for instance because the folder was
            // deleted; no further event would come.
            if (event->mask & IN_IGNORED) {
                StopFollowing("the folder of " + settings_.kxkbrc + " went away");
                return false;
            }
            // The folder reports all its files, and only kxkbrc counts. The flag gathers a burst
            // of events into a single reading below.
            if (event->len > 0 && name == event->name) touched = true;
            // Records vary in length, as each is followed by len bytes of name, so the step has to
            // include them.
            p += sizeof(inotify_event) + event->len;
        }
    }
    return touched && Update(ReadKde());
}

// Compiles into a new Layout first, so that a failure leaves the one in use untouched and typing
// can go on with it. Success assigns into the caller's object, so references to it remain valid.
bool CompileInto(const ChosenLayout& chosen, Layout& layout,
                 const DesktopLayout::WarningSink& warn) {
    std::string error;
    std::unique_ptr<Layout> fresh = Layout::Create(chosen.names, &error);
    if (!fresh) {
        warn("cannot type with " + Describe(chosen) + ": " + error + "; the layout stays \"" +
             layout.description() + "\"");
        return false;
    }
    layout = std::move(*fresh);
    return true;
}

}  // namespace zelta::hook::evdev
