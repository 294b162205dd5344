// One lock order in the process: the driver's card-number read and a host running fincard's
// flows on the driver's callbacks, from two threads at once, both finish.  Were the read to hold
// the command lock while fincard takes its exchange lock, the two would wait for each other for
// ever; a watchdog ends the process then, so the test fails instead of hanging.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "card_test_helpers.h"
#include "fincard/api.h"

namespace vemo::test {
namespace {

// Ends the process when `done` is not called within `limit`: a deadlocked thread can be neither
// joined nor stopped.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit) {
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(m_);
            if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "deadlock: the threads did not finish within %lld s\n",
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                _exit(1);
            }
        });
    }
    ~Watchdog() { done(); }
    void done() {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

class LockOrderThreads : public CardTest {};

TEST_F(LockOrderThreads, CardNumberReadBesideAHostsOwnFincardFlow) {
    feed('2', "bank-debit");
    int len = 0;
    unsigned char number[36];
    ASSERT_EQ(Vemo_ReadICCardNum(handle, 0, 0, &len, number), 0);  // callbacks registered

    constexpr int kRounds = 10;
    std::atomic<int> driver_ok{0}, host_ok{0};
    Watchdog watchdog(std::chrono::seconds(60));
    std::thread driver([&] {
        for (int i = 0; i < kRounds; ++i) {
            int n = 0;
            unsigned char no[36];
            if (Vemo_ReadICCardNum(handle, 0, 0, &n, no) == 0) ++driver_ok;
        }
    });
    std::thread host([&] {
        for (int i = 0; i < kRounds; ++i) {
            int n = 0;
            unsigned char no[36];
            if (pboc_readiccardNum(&n, no) == 0) ++host_ok;
        }
    });
    driver.join();
    host.join();
    watchdog.done();
    // Neither side hung; each read saw whole APDU exchanges (commands never interleave), so
    // most succeed.  A read whose SELECT lands between the other's steps may be refused by the
    // card, so only that both sides got through is required.
    EXPECT_GT(driver_ok.load(), 0);
    EXPECT_GT(host_ok.load(), 0);
}

}  // namespace
}  // namespace vemo::test
