/*
 * Finds the kernel's event nodes, opens them as devices and turns their input records into
 * RawEvents. List() yields paths sorted by node number, Open() makes a device from one of them,
 * and DeviceWatcher reports later changes as paths built in the same way, so that they too can go
 * to Open(). Descriptors are non-blocking: a read takes what is queued and returns, which suits a
 * caller that waits on fd(). Each object closes its own descriptor when it is destroyed.
 */
#include "platform/hook/evdev/linux_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zelta::hook::evdev {

namespace {

constexpr std::size_t kBitsPerLong = sizeof(unsigned long) * 8;
// Rounds up, so that a partly used last word gets its place: with 64-bit longs, 65 bits need (65 +
// 63) / 64 = 2 words.
constexpr std::size_t Longs(std::size_t bits) {
    return (bits + kBitsPerLong - 1) / kBitsPerLong;
}

bool TestBit(const unsigned long* bits, std::size_t bit) {
    return (bits[bit / kBitsPerLong] >> (bit % kBitsPerLong)) & 1ul;
}

bool IsEventNode(const char* name) {
    // Index 5 can be read because the prefix matched, so it is at worst the terminator. "event3"
    // passes; "event" and "eventX" do not.
    return std::strncmp(name, "event", 5) == 0 && name[5] >= '0' && name[5] <= '9';
}

class LinuxInputDevice final : public InputDevice {
  public:
    explicit LinuxInputDevice(int fd) : fd_(fd) {
        char name[256] = {};
        // One byte less than the buffer keeps the last zero in place as a terminator. When the
        // call fails, the name stays empty.
        if (ioctl(fd_, EVIOCGNAME(sizeof name - 1), name) >= 0) name_ = name;
    }
    ~LinuxInputDevice() override { close(fd_); }

    const std::string& name() const override { return name_; }

    bool IsKeyboard() const override {
        unsigned long types[Longs(EV_CNT)] = {};
        unsigned long keys[Longs(KEY_CNT)] = {};
        if (ioctl(fd_, EVIOCGBIT(0, sizeof types), types) < 0) return false;
        if (!TestBit(types, EV_KEY)) return false;
        // A device that also moves a pointer would lose its pointer when
        // grabbed; only the virtual keyboard's keys go out again.
        if (TestBit(types, EV_REL) || TestBit(types, EV_ABS)) return false;
        if (ioctl(fd_, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) return false;
        // Other devices send EV_KEY too, such as power buttons and mice; demanding letters, Space
        // and Enter together leaves only those that can type text.
        for (int key : {KEY_Q, KEY_A, KEY_Z, KEY_SPACE, KEY_ENTER}) {
            if (!TestBit(keys, key)) return false;
        }
        return true;
    }

    bool HeldKeys(KeyBits& held) override {
        unsigned long keys[Longs(KEY_CNT)] = {};
        if (ioctl(fd_, EVIOCGKEY(sizeof keys), keys) < 0) return false;
        // Cleared only after the ioctl succeeded, so a failure leaves the caller's set untouched.
        held.reset();
        for (std::size_t code = 0; code < KEY_CNT; ++code) {
            if (TestBit(keys, code)) held.set(code);
        }
        return true;
    }

    bool CapsLockLit() override {
        unsigned long leds[Longs(LED_CNT)] = {};
        if (ioctl(fd_, EVIOCGLED(sizeof leds), leds) < 0) return false;
        return TestBit(leds, LED_CAPSL);
    }

    bool Grab() override { return ioctl(fd_, EVIOCGRAB, 1) == 0; }
    void Ungrab() override { ioctl(fd_, EVIOCGRAB, 0); }

    ReadStatus Read(std::vector<RawEvent>& events) override {
        input_event buffer[64];
        // Reads until the queue is empty (EAGAIN). Events are appended, and those read before the
        // device went away stay in the vector even when kGone is returned.
        for (;;) {
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) return ReadStatus::kOk;
                return ReadStatus::kGone;  // ENODEV when unplugged
            }
            if (n == 0) return ReadStatus::kGone;
            for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i) {
                // Seconds and microseconds become one count of microseconds: 2 s and 5 us give
                // 2000005.
                events.push_back(
                    {buffer[i].type, buffer[i].code, buffer[i].value,
                     buffer[i].input_event_sec * 1000000ll + buffer[i].input_event_usec});
            }
        }
    }

    void SetLed(std::uint16_t led, bool on) override {
        input_event out[2] = {};
        out[0].type = EV_LED;
        out[0].code = led;
        out[0].value = on ? 1 : 0;
        out[1].type = EV_SYN;
        out[1].code = SYN_REPORT;
        // The result is dropped on purpose: on a descriptor that Open() got read-only the write
        // fails, and the light merely stays as it was.
        [[maybe_unused]] ssize_t n = write(fd_, out, sizeof out);
    }

    int fd() const override { return fd_; }

  private:
    int fd_;
    std::string name_;
};

}  // namespace

std::vector<std::string> LinuxDeviceSource::List() {
    std::vector<std::pair<long, std::string>> nodes;
    if (DIR* dir = opendir(directory_.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (IsEventNode(entry->d_name)) {
                // Sorting by the parsed number puts event2 before event10, which sorting by text
                // would not.
                nodes.emplace_back(std::strtol(entry->d_name + 5, nullptr, 10),
                                   directory_ + "/" + entry->d_name);
            }
        }
        closedir(dir);
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::string> paths;
    for (auto& node : nodes) paths.push_back(std::move(node.second));
    return paths;
}

std::unique_ptr<InputDevice> LinuxDeviceSource::Open(const std::string& path, int* error) {
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Only a refusal is worth a second try. When that fails too, *error gets the errno of the
    // second open.
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    // Time stamps of all keyboards on one clock that never jumps, so that
    // their events can be put in order.
    int clock = CLOCK_MONOTONIC;
    ioctl(fd, EVIOCSCLOCKID, &clock);
    return std::make_unique<LinuxInputDevice>(fd);
}

DeviceWatcher::DeviceWatcher(const std::string& directory) : directory_(directory) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    if (inotify_add_watch(fd_, directory.c_str(),
                          IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        // close() may overwrite errno, which the caller reads to learn why the watch failed.
        int saved = errno;
        close(fd_);
        fd_ = -1;
        errno = saved;
    }
}

DeviceWatcher::~DeviceWatcher() {
    if (fd_ >= 0) close(fd_);
}

void DeviceWatcher::Read(const std::function<void(const std::string&)>& appeared,
                         const std::function<void(const std::string&)>& removed) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        // An empty queue ends here as -1 with EAGAIN; other errors end the loop likewise, without
        // a report.
        if (n <= 0) return;
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // Records vary in length, as len counts the name with its padding. Stepping on before
            // the checks below lets continue skip a record without looping on it.
            p += sizeof(inotify_event) + event->len;
            // A record without a name concerns the directory itself or the queue, not a node in
            // it.
            if (event->len == 0 || !IsEventNode(event->name)) continue;
            std::string path = directory_ + "/" + event->name;
            // IN_CREATE, IN_ATTRIB and IN_MOVED_TO all count as appeared, so one node can be
            // reported several times and the callback must cope with a path it already knows.
            if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                removed(path);
            else
                appeared(path);
        }
    }
}

}  // namespace zelta::hook::evdev
