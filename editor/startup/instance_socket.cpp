#include "editor/startup/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_fd.h"

namespace zelta::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kTimeout{3000};
// After running out of descriptors, the wait before accepting again.
constexpr int kAcceptPauseMs = 1000;
// How long a refused connection may stay before it is closed.
constexpr int kRefusedGraceMs = 1000;
constexpr std::string_view kShowRequest = "show\n";

// Holds an exclusive lock on a file for as long as it lives.
class FileLock {
  public:
    explicit FileLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_.valid()) ::flock(fd_.get(), LOCK_EX);
    }

  private:
    UniqueFd fd_;
};

QString ErrorText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The user id at the other end of a connection, or -1.
long PeerUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return -1;
    return static_cast<long>(credentials.uid);
}

// False when path does not fit a socket address.
bool MakeAddress(const QByteArray& path, sockaddr_un* address) {
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address->sun_path) {
        return false;
    }
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// Waits until fd has one of events; false at the deadline or on an error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Sends all of data on a blocking socket before the deadline.
bool SendAll(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The first line that fd gives before the deadline, with its newline; what
// came before the end, the deadline or an error when there is none.
std::string ReceiveLine(int fd, Clock::time_point deadline) {
    std::string line;
    while (line.find('\n') == std::string::npos && line.size() <= InstanceSocket::kMaxLineBytes &&
           WaitFor(fd, POLLIN, deadline)) {
        char chunk[64];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        line.append(chunk, static_cast<std::size_t>(got));
    }
    return line.substr(0, line.find('\n') + 1);
}

bool PrivateFolder(const QString& path, QString* error) {
    QByteArray name = QFile::encodeName(path);
    ::mkdir(name.constData(), 0700);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        *error = path + " is not a folder";
        return false;
    }
    if (status.st_uid != ::getuid()) {
        *error = path + " belongs to another user";
        return false;
    }
    if ((status.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        *error = path + " is open to other users: " + ErrorText();
        return false;
    }
    return true;
}

}  // namespace

// A later start's connection: what it sent that is not a whole line yet.
// A refused one (another user's) only has what it sends thrown away until it
// closes or its grace ends, so that it reads the end of the connection
// instead of losing its request to a broken pipe.
struct InstanceSocket::Connection {
    Connection(UniqueFd socket, std::uint64_t serial, bool refused_peer)
        : fd(std::move(socket)), id(serial), refused(refused_peer) {}
    ~Connection() {
        if (notifier != nullptr) notifier->setEnabled(false);
    }

    UniqueFd fd;
    std::uint64_t id;
    bool refused;
    std::unique_ptr<QSocketNotifier> notifier;
    std::string pending;
};

// The listening socket, the file it is bound to and its connections.
struct InstanceSocket::Listener {
    Listener(UniqueFd socket, QByteArray socket_path, const struct stat& made)
        : fd(std::move(socket)),
          path(std::move(socket_path)),
          device(made.st_dev),
          inode(made.st_ino) {}
    ~Listener() {
        notifier.reset();
        connections.clear();
        // Another copy may have replaced the file since; that one stays.
        struct stat now {};
        if (::lstat(path.constData(), &now) == 0 && now.st_dev == device && now.st_ino == inode) {
            ::unlink(path.constData());
        }
    }

    UniqueFd fd;
    QByteArray path;
    dev_t device;
    ino_t inode;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<std::unique_ptr<Connection>> connections;
    std::uint64_t next_id = 0;
};

QString InstanceFolder(QString* error) {
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString base = runtime.isEmpty() ? QStringLiteral("/tmp") : QFile::decodeName(runtime);
    QString folder =
        runtime.isEmpty() ? base + "/zelta-" + QString::number(::getuid()) : base + "/zelta";
    return PrivateFolder(folder, error) ? folder : QString();
}

InstanceSocket::InstanceSocket(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

InstanceSocket::~InstanceSocket() = default;

QString InstanceSocket::socketPath() const {
    return folder_ + "/editor.socket";
}

InstanceSocket::Role InstanceSocket::Claim(QString* detail) {
    FileLock lock(folder_ + "/editor.lock");
    if (AskRunningCopy(detail)) return Role::kSecond;
    return Listen(detail) ? Role::kFirst : Role::kAlone;
}

bool InstanceSocket::AskRunningCopy(QString* answer) {
    sockaddr_un address{};
    if (!MakeAddress(QFile::encodeName(socketPath()), &address)) return false;
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return false;
    // A listener whose queue is full makes connect wait, for so long only.
    const timeval patience{std::chrono::seconds(3).count(), 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;  // a stale file (refused), none, or nobody took the call
    }
    const Clock::time_point deadline = Clock::now() + kTimeout;
    const std::string line = SendAll(socket.get(), kShowRequest, deadline)
                                 ? ReceiveLine(socket.get(), deadline)
                                 : std::string();
    *answer = QString::fromUtf8(line).trimmed();
    return true;
}

bool InstanceSocket::Listen(QString* error) {
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    if (!MakeAddress(path, &address)) {
        *error = socketPath() + " is too long for a socket address";
        return false;
    }
    // Nobody answered: a socket file still there was left by a copy that died.
    ::unlink(path.constData());
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) {
        *error = "cannot make a socket: " + ErrorText();
        return false;
    }
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *error = "cannot make " + socketPath() + ": " + ErrorText();
        return false;
    }
    // The mode is set before listen(), so nobody connects while it is wider.
    struct stat made {};
    if (::chmod(path.constData(), 0600) != 0 || ::lstat(path.constData(), &made) != 0 ||
        ::listen(socket.get(), SOMAXCONN) != 0) {
        *error = "cannot listen on " + socketPath() + ": " + ErrorText();
        ::unlink(path.constData());
        return false;
    }
    listener_ = std::make_unique<Listener>(std::move(socket), path, made);
    listener_->notifier =
        std::make_unique<QSocketNotifier>(listener_->fd.get(), QSocketNotifier::Read);
    connect(listener_->notifier.get(), &QSocketNotifier::activated, this,
            &InstanceSocket::AcceptConnections);
    return true;
}

void InstanceSocket::AcceptConnections() {
    for (;;) {
        UniqueFd fd(::accept4(listener_->fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) {
                // The call stays queued; pausing keeps the notifier from
                // spinning until descriptors are free again.
                listener_->notifier->setEnabled(false);
                QTimer::singleShot(kAcceptPauseMs, this,
                                   [this] { listener_->notifier->setEnabled(true); });
            }
            return;
        }
        const bool refused = PeerUser(fd.get()) != static_cast<long>(::getuid());
        // Nothing is ever sent to another user; the end shows at once.
        if (refused) ::shutdown(fd.get(), SHUT_WR);
        auto connection =
            std::make_unique<Connection>(std::move(fd), listener_->next_id++, refused);
        Connection* added = connection.get();
        added->notifier = std::make_unique<QSocketNotifier>(added->fd.get(), QSocketNotifier::Read);
        connect(added->notifier.get(), &QSocketNotifier::activated, this,
                [this, added] { ReadRequests(added); });
        if (refused) {
            QTimer::singleShot(kRefusedGraceMs, this, [this, id = added->id] { Drop(id); });
        }
        listener_->connections.push_back(std::move(connection));
        ReadRequests(added);
    }
}

void InstanceSocket::ReadRequests(Connection* connection) {
    // Off while the show handler runs, so that an event loop it may spin
    // does not read this connection from under this call.
    connection->notifier->setEnabled(false);
    for (;;) {
        char chunk[128];
        const ssize_t got = ::recv(connection->fd.get(), chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            connection->notifier->setEnabled(true);
            return;
        }
        if (got <= 0) break;  // the caller is gone
        if (connection->refused) continue;
        connection->pending.append(chunk, static_cast<std::size_t>(got));
        if (!AnswerWholeLines(connection) || connection->pending.size() > kMaxLineBytes) break;
    }
    Drop(connection->id);
}

bool InstanceSocket::AnswerWholeLines(Connection* connection) {
    for (std::size_t end; (end = connection->pending.find('\n')) != std::string::npos;) {
        const bool show = std::string_view(connection->pending).substr(0, end + 1) == kShowRequest;
        connection->pending.erase(0, end + 1);
        if (!show) continue;
        const QByteArray answer =
            (show_handler_ ? show_handler_() : QStringLiteral("shown")).toUtf8() + '\n';
        // A caller that takes no answer is not waited for.
        if (::send(connection->fd.get(), answer.constData(),
                   static_cast<std::size_t>(answer.size()),
                   MSG_NOSIGNAL | MSG_DONTWAIT) != answer.size()) {
            return false;
        }
    }
    return true;
}

void InstanceSocket::Drop(std::uint64_t id) {
    auto& connections = listener_->connections;
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        if ((*it)->id != id) continue;
        // Called from the notifier's own signal: it goes once that returns.
        (*it)->notifier->setEnabled(false);
        (*it)->notifier.release()->deleteLater();
        connections.erase(it);
        return;
    }
}

}  // namespace zelta::app
