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
// Thread safety: GUI thread only.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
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

    // folder: where the socket lives (InstanceFolder() in the program).
    explicit InstanceSocket(QString folder, QObject* parent = nullptr);
    ~InstanceSocket() override;

    // Becomes the first copy, or asks the running one to show its window.
    // detail receives what went wrong for kAlone, or the running copy's
    // answer for kSecond.
    Role Claim(QString* detail);

    QString socketPath() const;

    // Runs when a later start asks for the window; what it returns is the
    // answer that start prints (a word on the window's state). Without a
    // handler the answer is "shown".
    using ShowHandler = std::function<QString()>;
    void SetShowHandler(ShowHandler handler) { show_handler_ = std::move(handler); }

  private:
    void AcceptConnections();
    void Answer(class QLocalSocket* connection);
    bool AskRunningCopy(QString* answer);
    bool Listen(QString* error);

    QString folder_;
    std::unique_ptr<QLocalServer> server_;
    ShowHandler show_handler_;
};

}  // namespace zelta::app
