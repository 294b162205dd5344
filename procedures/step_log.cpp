#include "step_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "texts/result_text.h"

namespace vemo::demo {
namespace {

constexpr char kHeader[] = "kind,time,cycle,step,call,result,text,elapsed_ms,calls\r\n";
constexpr vemo::texts::Pair kStarted{"测试开始", "test started"};
constexpr vemo::texts::Pair kCleared{"计数已清空", "counters cleared"};

// "2026-12-30T10:15:02.123Z"
std::string utc_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[96];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return b;
}

std::string result_words(int rc, vemo::texts::Lang lang) {
    if (rc == 0) return lang == vemo::texts::Lang::English ? "OK" : "成功";
    return vemo::texts::result_text(rc, lang);
}

// False with errno set when not all of `data` went out.
bool write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `path` names one of this process's descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N): it leads through /proc, where a rename cannot reach what it stands for.
bool names_a_descriptor(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        const std::string folder = folder_of(path);
        char real[PATH_MAX];
        if (realpath(folder.c_str(), real) && std::strncmp(real, "/proc/", 6) == 0) return true;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
        char link[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = '\0';
        path = link[0] == '/' ? std::string(link) : folder + "/" + link;
    }
    return false;
}

}  // namespace

StepLog::StepLog(std::vector<std::string> steps)
    : steps_(std::move(steps)), times_(steps_.size()) {}

StepLog::~StepLog() {
    if (spool_) std::fclose(spool_);
}

void StepLog::set_language(vemo::texts::Lang lang) {
    std::lock_guard l(m_);
    lang_ = lang;
}

std::string StepLog::field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string StepLog::row_text(const Pending& p) const {
    const double ms = std::chrono::duration<double, std::milli>(p.ended - p.began).count();
    char b[64];
    std::snprintf(b, sizeof b, "%.3f", ms);
    return std::string(p.calls > 1 ? "wait," : "step,") + p.time + "," + std::to_string(p.cycle) +
           "," + field(steps_[p.step]) + "," + field(p.call) + "," + std::to_string(p.result) +
           "," + field(result_words(p.result, lang_)) + "," + b + "," + std::to_string(p.calls) +
           "\r\n";
}

void StepLog::write(const std::string& row) {
    // The spool is opened with the first row, so a test that is only checked leaves no file.
    if (!spool_ && !spool_errno_) {
        spool_ = std::tmpfile();
        if (!spool_) spool_errno_ = errno ? errno : EIO;
    }
    if (!spool_ || spool_errno_) return;  // rows are lost from here on: the export says so
    if (std::fwrite(row.data(), 1, row.size(), spool_) != row.size())
        spool_errno_ = errno ? errno : EIO;
}

void StepLog::flush_pending() {
    if (!pending_) return;
    write(row_text(*pending_));
    ++rows_;
    pending_.reset();
}

void StepLog::add(int step, long cycle, const char* call, int result,
                  std::chrono::microseconds elapsed) {
    if (step < 0 || static_cast<std::size_t>(step) >= steps_.size()) return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard l(m_);
    times_[step].add(static_cast<std::uint64_t>(std::max<long long>(0, elapsed.count())));
    ++calls_;
    if (waiting_ && pending_ && pending_->step == step && pending_->call == call &&
        pending_->result == result) {
        pending_->ended = now;
        ++pending_->calls;
        return;
    }
    flush_pending();
    pending_ = Pending{step, cycle, call, result, utc_now(), now - elapsed, now, 1};
    if (!waiting_) flush_pending();
}

void StepLog::begin_wait() {
    std::lock_guard l(m_);
    flush_pending();
    waiting_ = true;
}

void StepLog::end_wait() {
    std::lock_guard l(m_);
    flush_pending();
    waiting_ = false;
}

void StepLog::mark(const char* kind, long cycle, const vemo::texts::Pair& text) {
    flush_pending();
    write(std::string(kind) + "," + utc_now() + "," + std::to_string(cycle) + ",,,," +
          field(lang_ == vemo::texts::Lang::English ? text.en : text.zh) + ",,\r\n");
}

void StepLog::test_started(long cycle) {
    std::lock_guard l(m_);
    mark("start", cycle, kStarted);
}

void StepLog::counters_cleared(long cycle) {
    std::lock_guard l(m_);
    for (Latency& t : times_)
        t.clear();
    mark("clear", cycle, kCleared);
}

std::uint64_t StepLog::rows() const {
    std::lock_guard l(m_);
    return rows_ + (pending_ ? 1 : 0);
}

std::uint64_t StepLog::calls() const {
    std::lock_guard l(m_);
    return calls_;
}

StepLog::StepTimes StepLog::times(int step) const {
    std::lock_guard l(m_);
    if (step < 0 || static_cast<std::size_t>(step) >= times_.size()) return {};
    const Latency& t = times_[step];
    return {t.count(), t.median_ms(), t.p95_ms()};
}

bool StepLog::export_csv(const std::string& path, const std::vector<Summary>& summary,
                         std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (path.empty()) return fail("no file name");
    std::lock_guard l(m_);
    if (spool_errno_)
        return fail(
            std::string("not written: the step rows could not be kept while the test ran (") +
            std::strerror(spool_errno_) + ")");
    if (spool_ && std::fflush(spool_) != 0)
        return fail(
            std::string("not written: the step rows could not be kept while the test ran (") +
            std::strerror(errno) + ")");

    std::string tail;
    if (pending_) tail += row_text(*pending_);
    for (const Summary& s : summary)
        tail += "summary,,," + field(s.name) + ",," + field(s.value) + ",,,\r\n";
    char b[64];
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const Latency& t = times_[i];
        if (t.count() == 0) continue;
        std::snprintf(b, sizeof b, "%.3f", t.median_ms());
        tail += "summary,,," + field(steps_[i] + " median ms") + ",," + b + ",,,\r\n";
        std::snprintf(b, sizeof b, "%.3f", t.p95_ms());
        tail += "summary,,," + field(steps_[i] + " p95 ms") + ",," + b + ",,,\r\n";
    }
    // Everything, to an open file; false with errno set.
    auto write_results = [&](int fd) {
        if (!write_all(fd, kHeader, sizeof kHeader - 1)) return false;
        if (spool_) {
            char buf[65536];
            off_t at = 0;
            ssize_t n;
            while ((n = ::pread(fileno(spool_), buf, sizeof buf, at)) > 0) {
                if (!write_all(fd, buf, static_cast<std::size_t>(n))) return false;
                at += n;
            }
            if (n < 0) return false;
        }
        return write_all(fd, tail.data(), tail.size());
    };

    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (names_a_descriptor(path) || (exists && !S_ISREG(st.st_mode))) {
        // Not a file a rename could replace: written where it is.  A pipe nobody reads is
        // refused at once instead of waited for.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return fail(errno == ENXIO && exists && S_ISFIFO(st.st_mode)
                            ? std::string("no program reads this pipe")
                            : std::string(std::strerror(errno)));
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        bool ok = write_results(fd);
        int saved = errno;
        struct stat opened {};
        if (ok && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::fsync(fd) != 0)
            ok = false, saved = errno;
        if (::close(fd) != 0 && ok) ok = false, saved = errno;
        return ok || fail(std::strerror(saved));
    }

    // A symbolic link stays: the file it points to is replaced, with its permissions.
    std::string target = path;
    mode_t mode;
    if (exists) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real)) target = real;
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string tmp = target + ".XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    bool ok = ::fchmod(fd, mode) == 0 && write_results(fd) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) ok = false, saved = errno;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false, saved = errno;
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(std::strerror(saved));
    }
    // The rename reaches the disk with its folder.
    const int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace vemo::demo
