#include "text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vemo::sim {
namespace {

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int fd, const std::string& content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool read_text_file(const std::string& path, std::string& content, std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = "cannot read " + path + ": " + what;
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    std::string why;
    if (fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (static_cast<std::size_t>(st.st_size) > kMaxTextFile)
        why = "larger than " + std::to_string(kMaxTextFile / (1024 * 1024)) + " MiB";
    content.clear();
    char buf[65536];
    while (why.empty()) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::strerror(errno);
        if (n <= 0) break;
        content.append(buf, static_cast<std::size_t>(n));
        if (content.size() > kMaxTextFile)
            why = "larger than " + std::to_string(kMaxTextFile / (1024 * 1024)) + " MiB";
    }
    ::close(fd);
    return why.empty() || fail(why);
}

bool write_file_atomically(const std::string& path, const std::string& content,
                           std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = "cannot write " + path + ": " + what + " (the file is unchanged)";
        return false;
    };
    if (path.empty()) return fail("no file name");
    std::string target = path;
    mode_t mode = 0666;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return fail("not a regular file");
        char real[PATH_MAX];
        if (realpath(path.c_str(), real)) target = real;
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    const std::string folder = folder_of(target);
    std::string temp = folder + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create a file in " + folder + ": " + std::strerror(errno));
    temp = name.data();
    const bool written = write_all(fd, content) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    const int write_errno = errno;
    if (::close(fd) != 0 || !written) {
        const int e = written ? errno : write_errno;
        unlink(temp.c_str());
        return fail(std::strerror(e));
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        unlink(temp.c_str());
        return fail(std::strerror(e));
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace vemo::sim
