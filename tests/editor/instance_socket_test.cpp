/*
 * Plays both ends of the one-copy socket: the test's own thread holds the first copy, and a later
 * start runs in a second thread or, as another user, in a forked child. The first copy answers
 * from the Qt event loop, so whoever waits for the other side has to keep calling processEvents
 * until that side has finished; blocking in join or waitpid right away would leave the request
 * unanswered. The fixture makes the private folder that both ends use to find the same socket.
 */
#include "editor/startup/instance_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace zelta::app {
namespace {

using testing::ScratchFolder;

// Gives the permission bits without the file type. The struct starts zeroed, so a path that cannot
// be examined gives 0, which fails a comparison with 0700 or 0600.
mode_t ModeOf(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

// A later start, run beside the GUI thread that must answer it.
InstanceSocket::Role ClaimFromAnotherThread(const QString& folder, QString* detail) {
    // Atomic because this thread polls it while the other one sets it. The role can stay a plain
    // variable, as it is read only after the join.
    std::atomic<bool> done = false;
    InstanceSocket::Role role = InstanceSocket::Role::kAlone;
    std::thread later([&] {
        InstanceSocket second(folder);
        role = second.Claim(detail);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The flag is set before the second InstanceSocket goes out of scope, so the join also waits
    // for its destructor.
    later.join();
    return role;
}

class InstanceSocketTest : public ::testing::Test {
  protected:
    // The variable has to be set before InstanceFolder is called, which puts its folder "zelta"
    // below it.
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
        QString error;
        instance_folder_ = InstanceFolder(&error);
        ASSERT_FALSE(instance_folder_.isEmpty()) << error.toStdString();
    }

    ScratchFolder folder_;
    QString instance_folder_;
};

TEST_F(InstanceSocketTest, FolderAndSocketArePrivate) {
    EXPECT_EQ(instance_folder_, QString::fromStdString(folder_ / "zelta"));
    EXPECT_EQ(ModeOf(instance_folder_), 0700u);
    InstanceSocket first(instance_folder_);
    QString detail;
    ASSERT_EQ(first.Claim(&detail), InstanceSocket::Role::kFirst) << detail.toStdString();
    EXPECT_EQ(ModeOf(first.socketPath()), 0600u);
}

TEST_F(InstanceSocketTest, OpenFolderIsClosedAgain) {
    ::chmod(QFile::encodeName(instance_folder_).constData(), 0777);
    QString error;
    // The folder is there already from SetUp; asking for it again returns the same path and brings
    // its mode from 0777 back to 0700.
    EXPECT_EQ(InstanceFolder(&error), instance_folder_);
    EXPECT_EQ(ModeOf(instance_folder_), 0700u);
}

TEST_F(InstanceSocketTest, SecondStartAsksTheFirstToShow) {
    InstanceSocket first(instance_folder_);
    QString detail;
    ASSERT_EQ(first.Claim(&detail), InstanceSocket::Role::kFirst);
    int shown = 0;
    first.SetShowHandler([&] {
        ++shown;
        return QStringLiteral("normal");
    });
    // The text the handler returns travels back over the socket and becomes the detail of the
    // second start.
    EXPECT_EQ(ClaimFromAnotherThread(instance_folder_, &detail), InstanceSocket::Role::kSecond);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(detail, "normal");
}

// A copy that died leaves its socket file; nobody answers on it.
TEST_F(InstanceSocketTest, StaleSocketDoesNotBlock) {
    // Not claimed yet, it only tells the path at which the dead copy's socket file has to lie.
    InstanceSocket probe(instance_folder_);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, probe.socketPath().toLocal8Bit().constData(),
                 sizeof address.sun_path - 1);
    // Binding creates the file, and closing the descriptor does not remove it, which is the state
    // a killed process leaves behind.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // Without the stale file the claim below would succeed in an empty folder and prove nothing.
    ASSERT_TRUE(QFile::exists(probe.socketPath()));
    QString detail;
    EXPECT_EQ(probe.Claim(&detail), InstanceSocket::Role::kFirst) << detail.toStdString();
    // A second start gets its answer, so the stale file was replaced by a socket that is really
    // listened on.
    EXPECT_EQ(ClaimFromAnotherThread(instance_folder_, &detail), InstanceSocket::Role::kSecond);
}

// A later start of the same user as a raw client: sends each part of parts
// in turn, closes its sending side and collects everything the first copy
// answers until it closes the connection.
std::string Converse(const QString& socket_path, const std::vector<std::string>& parts) {
    std::atomic<bool> done = false;
    std::string answered;
    std::thread later([&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path.toLocal8Bit().constData(),
                     sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            timeval patience{30, 0};  // guards against a hang only
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            for (const std::string& part : parts) {
                // The first copy may have closed the connection already, as after a line too long.
                // MSG_NOSIGNAL turns the SIGPIPE that would end the whole test program into an
                // error, which is ignored.
                [[maybe_unused]] auto sent = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
                // The pause gives the first copy time to read each part by itself; sent back to
                // back, "sh" and "ow" could arrive as one piece.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::shutdown(fd, SHUT_WR);
            char chunk[64];
            // Ends at 0, when the first copy closes the connection, and at -1, on an error or when
            // the patience runs out.
            for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
                answered.append(chunk, got);
        }
        ::close(fd);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    later.join();
    return answered;
}

// What a raw client sends, piece by piece, with the whole answer it must collect and how often the
// show handler must have run.
struct ConversationCase {
    const char* name;
    std::vector<std::string> parts;
    const char* answered;
    int shown;
};

class InstanceSocketConversationTest : public InstanceSocketTest,
                                       public ::testing::WithParamInterface<ConversationCase> {};

// Each whole line "show" is answered, lines in pieces are put together,
// other lines are ignored, and a line too long ends the connection unheard.
TEST_P(InstanceSocketConversationTest, AnswersEachShowLine) {
    const ConversationCase& c = GetParam();
    InstanceSocket first(instance_folder_);
    QString detail;
    ASSERT_EQ(first.Claim(&detail), InstanceSocket::Role::kFirst) << detail.toStdString();
    int shown = 0;
    first.SetShowHandler([&] {
        ++shown;
        return QStringLiteral("normal");
    });
    EXPECT_EQ(Converse(first.socketPath(), c.parts), c.answered);
    EXPECT_EQ(shown, c.shown);
}

// One byte over the limit and without a line end, which comes only with the next part, so the
// limit has to act before the line is complete.
const std::string kTooLong(InstanceSocket::kMaxLineBytes + 1, 'a');

// A line counts only when it is exactly "show" and ended: "show " with a trailing space is
// ignored, and "show" without a newline gets no answer even after the client has closed its
// sending side.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceSocketConversationTest,
    ::testing::Values(ConversationCase{"Show", {"show\n"}, "normal\n", 1},
                      ConversationCase{"InPieces", {"sh", "ow", "\n"}, "normal\n", 1},
                      ConversationCase{"Twice", {"show\nshow\n"}, "normal\nnormal\n", 2},
                      ConversationCase{
                          "OtherLinesIgnored", {"hello\nshow \nshow\n"}, "normal\n", 1},
                      ConversationCase{"NoWholeLine", {"show"}, "", 0},
                      ConversationCase{"Nothing", {}, "", 0},
                      ConversationCase{"TooLongEndsIt", {kTooLong, "\nshow\n"}, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The socket file goes with the copy that made it, unless another copy has
// put its own there meanwhile.
TEST_F(InstanceSocketTest, SocketFileGoesWithItsCopyOnly) {
    QString detail;
    auto first = std::make_unique<InstanceSocket>(instance_folder_);
    ASSERT_EQ(first->Claim(&detail), InstanceSocket::Role::kFirst) << detail.toStdString();
    const QString path = first->socketPath();
    first.reset();
    EXPECT_FALSE(QFile::exists(path));

    first = std::make_unique<InstanceSocket>(instance_folder_);
    ASSERT_EQ(first->Claim(&detail), InstanceSocket::Role::kFirst) << detail.toStdString();
    // Takes the file away while the first copy still runs. The later copy then finds nobody at the
    // path, becomes first too and puts its own file there.
    ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
    InstanceSocket later(instance_folder_);
    ASSERT_EQ(later.Claim(&detail), InstanceSocket::Role::kFirst) << detail.toStdString();
    // The earlier copy's destructor meets a file of the same name that is not its own and must
    // leave it alone.
    first.reset();
    EXPECT_TRUE(QFile::exists(path));
    // Shows that the remaining file still leads to the later copy, not merely that it exists.
    EXPECT_EQ(ClaimFromAnotherThread(instance_folder_, &detail), InstanceSocket::Role::kSecond);
}

TEST_F(InstanceSocketTest, FolderOfAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    // Only root may give a folder away, hence the skip above.
    ASSERT_EQ(::chown(QFile::encodeName(instance_folder_).constData(), 65534, 65534), 0);
    QString error;
    EXPECT_TRUE(InstanceFolder(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// Another user can neither connect nor make the window show.
TEST_F(InstanceSocketTest, AnotherUserCannotReachIt) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    InstanceSocket first(instance_folder_);
    QString detail;
    ASSERT_EQ(first.Claim(&detail), InstanceSocket::Role::kFirst);
    // Open the folder so that only the socket's own mode and the peer check
    // stand in the way.
    ::chmod(QFile::encodeName(instance_folder_).constData(), 0755);
    int shown = 0;
    first.SetShowHandler([&] {
        ++shown;
        return QString();
    });
    std::string path = first.socketPath().toStdString();
    pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since after setuid the process no longer has the right to change
        // it. Exit code 3 tells a failed switch from a refused connection.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Here being refused is the success: the child exits with 0 when it could not connect and
        // with 1 when it could.
        bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (connected) [[maybe_unused]]
            auto sent = ::write(fd, "show\n", 5);
        ::_exit(connected ? 1 : 0);
    }
    int status = 0;
    // Polls instead of blocking, so that the first copy would really serve the child if it got
    // through.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A few more rounds let a request that is still waiting reach the handler before the count is
    // checked.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another user connected";
    EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace zelta::app
