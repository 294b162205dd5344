#include "command_runner.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <mutex>

namespace vemo::demo {

CommandRunner::CommandRunner(QObject* parent) : QObject(parent) {
    thread_.setObjectName(QStringLiteral("command runner"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

CommandRunner::~CommandRunner() {
    thread_.quit();
    thread_.wait();
}

bool CommandRunner::start(std::function<void()> job, std::function<void()> done) {
    if (busy_) return false;
    busy_ = true;
    emit busy_changed(true);
    QMetaObject::invokeMethod(
        worker_,
        [this, job = std::move(job), done = std::move(done)]() mutable {
            {
                std::lock_guard line(lock_);
                job();
            }
            QMetaObject::invokeMethod(
                this,
                [this, done = std::move(done)] {
                    busy_ = false;
                    emit busy_changed(false);
                    if (done) done();
                    emit finished();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

bool CommandRunner::wait_idle(int timeout_ms) {
    if (!busy_) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &CommandRunner::busy_changed, &loop, [&loop](bool busy) {
        if (!busy) loop.quit();
    });
    timer.start(timeout_ms);
    loop.exec();
    return !busy_;
}

}  // namespace vemo::demo
