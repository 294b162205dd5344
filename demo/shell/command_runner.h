// Runs the program's library calls one at a time on a worker thread, so the window repaints and
// stays movable while the unit is slow.  The result is handed back on the window thread.
#pragma once

#include <QObject>
#include <QThread>
#include <functional>

#include "procedures/command_lock.h"

namespace vemo::demo {

class CommandRunner : public QObject {
    Q_OBJECT
  public:
    explicit CommandRunner(QObject* parent = nullptr);
    // Waits for a call that is still running.
    ~CommandRunner() override;

    // Runs `job` on the worker thread, holding the command lock, then `done` on the thread that
    // owns the runner.  Refused (false, nothing run) while another job runs.
    bool start(std::function<void()> job, std::function<void()> done);
    bool busy() const { return busy_; }
    // Processes events until no job runs or `timeout_ms` has passed; true when idle.
    bool wait_idle(int timeout_ms);
    // The lock of every library call: a running endurance test takes it per command, so a job
    // started meanwhile waits for the test's current command and then has the line.
    CommandLock& lock() { return lock_; }

  signals:
    void busy_changed(bool busy);
    // A job's `done` has run.
    void finished();

  private:
    CommandLock lock_;
    QThread thread_;
    QObject* worker_ = nullptr;  // lives on thread_
    bool busy_ = false;
};

}  // namespace vemo::demo
