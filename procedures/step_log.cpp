#include "step_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "texts/result_text.h"

namespace vemo::demo {
namespace {

constexpr char kHeader[] = "kind,time,cycle,step,call,result,text,elapsed_ms\r\n";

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

bool write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

StepLog::StepLog(std::vector<std::string> steps)
    : steps_(std::move(steps)), spool_(std::tmpfile()), times_(steps_.size()) {}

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

void StepLog::add(int step, long cycle, const char* call, int result,
                  std::chrono::microseconds elapsed) {
    if (step < 0 || static_cast<std::size_t>(step) >= steps_.size()) return;
    std::lock_guard l(m_);
    times_[step].add(static_cast<std::uint64_t>(std::max<long long>(0, elapsed.count())));
    ++rows_;
    if (!spool_) return;
    std::fprintf(spool_, "step,%s,%ld,%s,%s,%d,%s,%.3f\r\n", utc_now().c_str(), cycle,
                 field(steps_[step]).c_str(), field(call).c_str(), result,
                 field(result_words(result, lang_)).c_str(),
                 static_cast<double>(elapsed.count()) / 1000.0);
}

void StepLog::clear() {
    std::lock_guard l(m_);
    rows_ = 0;
    for (Latency& t : times_)
        t.clear();
    if (spool_) {
        std::fflush(spool_);
        if (ftruncate(fileno(spool_), 0) == 0) std::rewind(spool_);
    }
}

std::uint64_t StepLog::rows() const {
    std::lock_guard l(m_);
    return rows_;
}

StepLog::StepTimes StepLog::times(int step) const {
    std::lock_guard l(m_);
    if (step < 0 || static_cast<std::size_t>(step) >= times_.size()) return {};
    const Latency& t = times_[step];
    return {t.count(), t.median_ms(), t.p95_ms()};
}

bool StepLog::export_csv(const std::string& path, const std::vector<Summary>& summary,
                         std::string* error) const {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return fail(path + ": " + std::strerror(errno));
    // mkstemp makes the file private; the results get the mode a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    bool ok = write_all(fd, kHeader, sizeof kHeader - 1);
    {
        std::lock_guard l(m_);
        if (spool_ && ok) {
            std::fflush(spool_);
            char buf[65536];
            off_t at = 0;
            for (ssize_t n; ok && (n = ::pread(fileno(spool_), buf, sizeof buf, at)) > 0; at += n)
                ok = write_all(fd, buf, static_cast<std::size_t>(n));
        }
        std::string tail;
        for (const Summary& s : summary)
            tail += "summary,,," + field(s.name) + ",," + field(s.value) + ",,\r\n";
        char b[64];
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            const Latency& t = times_[i];
            if (t.count() == 0) continue;
            std::snprintf(b, sizeof b, "%.3f", t.median_ms());
            tail += "summary,,," + field(steps_[i] + " median ms") + ",," + b + ",,\r\n";
            std::snprintf(b, sizeof b, "%.3f", t.p95_ms());
            tail += "summary,,," + field(steps_[i] + " p95 ms") + ",," + b + ",,\r\n";
        }
        if (ok) ok = write_all(fd, tail.data(), tail.size());
    }
    const int saved_errno = errno;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const std::string why = std::strerror(errno ? errno : saved_errno);
        ::unlink(tmp.c_str());
        return fail(path + ": " + why);
    }
    return true;
}

}  // namespace vemo::demo
