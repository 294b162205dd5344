#include "test_worker.h"

#include <QPointer>
#include <QStringList>
#include <system_error>

namespace vemo::demo {

TestWorker::TestWorker(Shell& shell, QObject* parent) : QObject(parent), shell_(shell) {
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &TestWorker::flush);
}

TestWorker::~TestWorker() {
    {
        std::lock_guard l(m_);
        closing_ = true;
    }
    box_closed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool TestWorker::start(std::function<void()> work) {
    if (running_) return false;
    if (thread_.joinable()) thread_.join();
    running_ = true;
    try {
        thread_ = std::thread([this, work = std::move(work)] {
            work();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (thread_.joinable()) thread_.join();
                    running_ = false;
                    timer_.stop();
                    flush();
                    emit refresh();
                    emit finished();
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    timer_.start();
    return true;
}

void TestWorker::status(const Text& text) {
    std::lock_guard l(m_);
    status_ = text;
    changed_ = true;
}

void TestWorker::record(const std::string& text) {
    std::lock_guard l(m_);
    if (records_.size() >= kMaxPendingRecords) records_.pop_front();
    records_.push_back(text);
    changed_ = true;
}

void TestWorker::progress() {
    std::lock_guard l(m_);
    changed_ = true;
}

void TestWorker::box(TestIcon icon, const Text& title, const Text& text) {
    std::unique_lock l(m_);
    if (closing_) return;
    box_open_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, icon, title, text] {
            flush();
            const BoxIcon i = icon == TestIcon::Error         ? BoxIcon::Error
                              : icon == TestIcon::Information ? BoxIcon::Information
                                                              : BoxIcon::Warning;
            shell_.reporter().box(i, QString::fromUtf8(title.in(shell_.lang())),
                                  QString::fromUtf8(text.in(shell_.lang())));
            {
                std::lock_guard done(m_);
                box_open_ = false;
            }
            box_closed_.notify_all();
        },
        Qt::QueuedConnection);
    box_closed_.wait(l, [this] { return !box_open_ || closing_; });
}

void TestWorker::flush() {
    std::optional<Text> status;
    std::deque<std::string> records;
    {
        std::lock_guard l(m_);
        if (!changed_) return;
        changed_ = false;
        status.swap(status_);
        records.swap(records_);
    }
    if (!records.empty()) {
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(records.size()));
        for (const std::string& r : records)
            texts << QString::fromLatin1(r);
        shell_.reporter().record_batch(texts);
    }
    if (status) shell_.reporter().status(QString::fromUtf8(status->in(shell_.lang())));
    emit refresh();
}

}  // namespace vemo::demo
