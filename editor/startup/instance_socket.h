// One editor per user: a local socket private to the user.
//
// The running editor listens on "editor.socket" in the user's runtime folder
// ($XDG_RUNTIME_DIR/zelta, else /tmp/zelta-UID), a folder of mode 0700 that
// must belong to the user; the socket has mode 0600, and a connection from
// another user is closed unheard. A later start connects, asks the running
// editor to show its window and ends. A socket file left by a copy that died
// answers no connection and is replaced by the next start. A lock file in the
// folder makes "is one running? else I am it" one step for starts that race.
//
// The protocol: the later start writes the line "show\n"; the running editor
// answers each such line with one line (a word on its window's state). Other
// lines are ignored; a line longer than kMaxLineBytes ends the connection.
//
// A plain Unix stream socket watched by QSocketNotifier, so that the editor
// needs no network library.
//
// Thread safety: one InstanceSocket per thread; a first copy answers on the
// thread that claimed it, which must run a Qt event loop.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace zelta::app {

// The folder, made when missing; empty, with error set, when it cannot be
// made private to the user (wrong owner, others have access).
QString InstanceFolder(QString* error);

class InstanceSocket : public QObject {
    Q_OBJECT

  public:
    enum class Role {
        kFirst,   // this copy now answers later starts
        kSecond,  // another copy runs and was asked to show its window
        kAlone,   // no socket could be had; runs without the one-copy rule
    };

    // The longest request line a connection may send.
    static constexpr std::size_t kMaxLineBytes = 256;

    // folder: where the socket lives (InstanceFolder() in the program).
    explicit InstanceSocket(QString folder, QObject* parent = nullptr);
    // Closes every connection; removes the socket file while it is still
    // the one this copy made.
    ~InstanceSocket() override;

    // Becomes the first copy, or asks the running one to show its window.
    // detail receives what went wrong for kAlone (no socket file is left
    // then), or the running copy's answer for kSecond (empty when it did not
    // answer within 3 s).
    Role Claim(QString* detail);

    QString socketPath() const;

    // Runs when a later start asks for the window; what it returns is the
    // answer that start prints (a word on the window's state). Without a
    // handler the answer is "shown".
    using ShowHandler = std::function<QString()>;
    void SetShowHandler(ShowHandler handler) { show_handler_ = std::move(handler); }

  private:
    struct Listener;
    struct Connection;

    void AcceptConnections();
    void ReadRequests(Connection* connection);
    // Answers each whole line; false when the connection must end.
    bool AnswerWholeLines(Connection* connection);
    void Drop(std::uint64_t id);
    bool AskRunningCopy(QString* answer);
    bool Listen(QString* error);

    QString folder_;
    std::unique_ptr<Listener> listener_;
    ShowHandler show_handler_;
};

}  // namespace zelta::app
