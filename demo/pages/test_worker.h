// Runs a page's endurance test on a thread of its own and brings what the test shows to the
// window thread: the status line and the records at most ten times a second (the latest status,
// the records since the last time), a message box at once, with the test waiting until it has
// been closed.  The page redraws its counters on refresh().
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "demo/shell/shell.h"
#include "procedures/test_report.h"

namespace vemo::demo {

class TestWorker : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRefreshMs = 100;
    // Records waiting for the window beyond this many make room by dropping the oldest (the
    // record view keeps no more than its last thousand lines either).
    static constexpr std::size_t kMaxPendingRecords = 250;

    explicit TestWorker(Shell& shell, QObject* parent = nullptr);
    // Boxes still to come return at once; waits for the thread (whose test has been stopped).
    ~TestWorker() override;

    // Runs `work` on a new thread; false when no thread could be made.
    bool start(std::function<void()> work);
    bool running() const { return running_; }

    // From the test's thread.
    void status(const Text& text);
    void record(const std::string& text);
    void box(TestIcon icon, const Text& title, const Text& text);
    void progress();

  signals:
    // On the window thread: the test has shown something new.
    void refresh();
    // On the window thread, after the last refresh: the test has ended.
    void finished();

  private:
    void flush();  // window thread

    Shell& shell_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    QTimer timer_;

    std::mutex m_;
    std::condition_variable box_closed_;
    bool box_open_ = false;
    bool closing_ = false;
    std::optional<Text> status_;
    std::deque<std::string> records_;
    bool changed_ = false;
};

// A test report that goes through a TestWorker.
template <class Base>
class WorkerReport : public Base {
  public:
    explicit WorkerReport(TestWorker& worker) : worker_(worker) {}
    void status(const Text& text) override { worker_.status(text); }
    void record(const std::string& text) override { worker_.record(text); }
    void box(TestIcon icon, const Text& title, const Text& text) override {
        worker_.box(icon, title, text);
    }
    void progress() override { worker_.progress(); }

  protected:
    TestWorker& worker_;
};

}  // namespace vemo::demo
