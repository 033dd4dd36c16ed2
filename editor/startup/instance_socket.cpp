#include "editor/startup/instance_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>

namespace zelta::app {

namespace {

constexpr int kTimeoutMs = 3000;
constexpr const char* kShowRequest = "show\n";

// Holds an exclusive lock on a file for as long as it lives.
class FileLock {
  public:
    explicit FileLock(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

// The user id at the other end of a connection, or -1.
long PeerUser(const QLocalSocket& connection) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(connection.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                     &credentials, &length) != 0) {
        return -1;
    }
    return static_cast<long>(credentials.uid);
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
        *error = path + " is open to other users: " + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

QString InstanceFolder(QString* error) {
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString base = runtime.isEmpty() ? QStringLiteral("/tmp") : QFile::decodeName(runtime);
    QString folder =
        runtime.isEmpty() ? base + "/zelta-" + QString::number(::getuid()) : base + "/zelta";
    return PrivateFolder(folder, error) ? folder : QString();
}

InstanceSocket::InstanceSocket(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

InstanceSocket::~InstanceSocket() {
    // Remove the socket file only while it is still ours.
    if (server_ && server_->isListening()) server_->close();
}

QString InstanceSocket::socketPath() const {
    return folder_ + "/editor.socket";
}

InstanceSocket::Role InstanceSocket::Claim(QString* detail) {
    FileLock lock(folder_ + "/editor.lock");
    if (AskRunningCopy(detail)) return Role::kSecond;
    return Listen(detail) ? Role::kFirst : Role::kAlone;
}

bool InstanceSocket::AskRunningCopy(QString* answer) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kTimeoutMs)) return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kTimeoutMs);
    while (!socket.canReadLine() && socket.waitForReadyRead(kTimeoutMs)) {
    }
    *answer = QString::fromUtf8(socket.readLine()).trimmed();
    return true;
}

bool InstanceSocket::Listen(QString* error) {
    // Nobody answered: a socket file still there was left by a copy that died.
    QLocalServer::removeServer(socketPath());
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        *error = server_->errorString();
        server_.reset();
        return false;
    }
    ::chmod(QFile::encodeName(socketPath()).constData(), 0600);
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceSocket::AcceptConnections);
    return true;
}

void InstanceSocket::AcceptConnections() {
    while (QLocalSocket* connection = server_->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        if (PeerUser(*connection) != static_cast<long>(::getuid())) {
            connection->abort();
            continue;
        }
        connect(connection, &QLocalSocket::readyRead, this,
                [this, connection] { Answer(connection); });
        if (connection->canReadLine()) Answer(connection);
    }
}

void InstanceSocket::Answer(QLocalSocket* connection) {
    while (connection->canReadLine()) {
        if (connection->readLine() != kShowRequest) continue;
        QString answer = show_handler_ ? show_handler_() : QStringLiteral("shown");
        connection->write(answer.toUtf8() + '\n');
        connection->flush();
    }
}

}  // namespace zelta::app
