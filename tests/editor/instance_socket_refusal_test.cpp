// What the one-copy socket refuses: a connection from another user that
// reaches the socket all the same, and folders it cannot make private; and
// what a start does when no socket can be had.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <string>

#include "editor/startup/instance_socket.h"
#include "tests/support/scratch_folder.h"

namespace zelta::app {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

constexpr uid_t kNobody = 65534;

QByteArray Name(const QString& path) {
    return QFile::encodeName(path);
}

// In a child of another user: connects to path, asks for the window and
// reads the answer. Exits 0 when it connected and the connection closed
// unanswered, 1 when it got an answer, 2 when it could not connect.
[[noreturn]] void AskAsAnotherUser(const std::string& path) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
    timeval patience{30, 0};  // guards against a hang only
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    [[maybe_unused]] auto sent = ::write(fd, "show\n", 5);
    char answer[16];
    ssize_t got = ::read(fd, answer, sizeof answer);
    ::_exit(got > 0 ? 1 : 0);
}

class InstanceSocketRefusalTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1); }

    ScratchFolder folder_;
};

// The socket's mode is the first guard; with it opened, the check of the
// peer's user is what stands in the way.
TEST_F(InstanceSocketRefusalTest, ConnectionOfAnotherUserIsClosedUnheard) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    QString error;
    QString instance_folder = InstanceFolder(&error);
    ASSERT_FALSE(instance_folder.isEmpty()) << error.toStdString();
    InstanceSocket first(instance_folder);
    QString detail;
    ASSERT_EQ(first.Claim(&detail), InstanceSocket::Role::kFirst) << detail.toStdString();
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Name(instance_folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(Name(first.socketPath()).constData(), 0666), 0);
    int shown = 0;
    first.SetShowHandler([&] {
        ++shown;
        return QStringLiteral("shown");
    });
    std::string path = first.socketPath().toStdString();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) AskAsAnotherUser(path);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect, 3: no setuid";
    EXPECT_EQ(shown, 0);
}

enum class Spoiler { kPlainFile, kLinkToAFolder, kFolderOfAnotherUser };

struct FolderCase {
    const char* name;
    Spoiler spoiler;
    const char* error_ends_with;
    bool needs_root;
};

class InstanceFolderRefusalTest : public InstanceSocketRefusalTest,
                                  public ::testing::WithParamInterface<FolderCase> {};

TEST_P(InstanceFolderRefusalTest, FolderThatCannotBeMadePrivateIsRefused) {
    const FolderCase& c = GetParam();
    if (c.needs_root && ::getuid() != 0) GTEST_SKIP() << "needs root";
    std::string place = folder_ / "zelta";
    switch (c.spoiler) {
        case Spoiler::kPlainFile:
            WriteFile(place, "");
            break;
        case Spoiler::kLinkToAFolder:
            ASSERT_EQ(::mkdir((folder_ / "elsewhere").c_str(), 0700), 0);
            ASSERT_EQ(::symlink((folder_ / "elsewhere").c_str(), place.c_str()), 0);
            break;
        case Spoiler::kFolderOfAnotherUser:
            ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
            ASSERT_EQ(::chown(place.c_str(), kNobody, kNobody), 0);
            break;
    }
    QString error;
    EXPECT_TRUE(InstanceFolder(&error).isEmpty());
    EXPECT_EQ(error.toStdString(), place + c.error_ends_with);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceFolderRefusalTest,
    ::testing::Values(FolderCase{"PlainFile", Spoiler::kPlainFile, " is not a folder", false},
                      FolderCase{"LinkToAFolder", Spoiler::kLinkToAFolder, " is not a folder",
                                 false},
                      FolderCase{"FolderOfAnotherUser", Spoiler::kFolderOfAnotherUser,
                                 " belongs to another user", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A socket path longer than a socket address holds cannot be listened on:
// the start runs alone and says why.
TEST_F(InstanceSocketRefusalTest, NoSocketRunsAloneAndSaysWhy) {
    std::string deep = folder_.path().string();
    while (deep.size() < 120) {
        deep += "/a-folder-name-of-some-length";
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    InstanceSocket socket(QString::fromStdString(deep));
    QString detail;
    EXPECT_EQ(socket.Claim(&detail), InstanceSocket::Role::kAlone);
    EXPECT_FALSE(detail.isEmpty());
    EXPECT_FALSE(QFile::exists(socket.socketPath()));
}

}  // namespace
}  // namespace zelta::app
