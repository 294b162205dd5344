// Saves under a size limit: RLIMIT_FSIZE for a while, with SIGXFSZ ignored so that a write past
// the limit fails with EFBIG ("File too large") the way a write onto a full disk fails, instead of
// ending the process.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>

namespace vemo::test {

// While it lives, no file of this process grows past `bytes`.  Meant for a test that runs in a
// process of its own (every GUI test function does) or in a forked child.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

  private:
    rlimit before_{};
    void (*previous_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace vemo::test
