// SIGTERM, SIGINT and SIGHUP end the editor as closing its window does, so
// that the hook is removed and the current map saved.
//
// The handler only writes to a pipe; the GUI thread reads it.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace zelta::app {

class TerminationSignals : public QObject {
    Q_OBJECT

  public:
    // Installs the handlers; only one object may exist at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  signals:
    void terminationRequested();

  private:
    void Drain();

    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zelta::app
