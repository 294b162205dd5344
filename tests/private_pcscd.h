// A pcscd of the test's own, with one vpcd reader on a free TCP port, so PC/SC tests neither need
// nor disturb the machine's pcscd.  pcsc-lite fixes the daemon's socket at /run/pcscd/pcscd.comm,
// so pcscd runs in a mount namespace of its own where a directory of the test is bound there;
// clients reach it through PCSCLITE_CSOCK_NAME (set in this process's environment, so programs
// started from the test inherit it).  The namespace needs root (CI, a container that may make
// one, a chroot) or, for other users outside a chroot, unprivileged user namespaces.  Where "/"
// is not a mount point (a chroot), the root is bound onto itself in the new namespace so that it
// can be made private.  When no namespace can be had, a running system pcscd with the vpcd reader
// on its default port is used instead; when neither is there, error() says why, and
// unavailable() tells that the machine cannot have one (the tests skip then).
//
// The pcscd ends with the test: with the destructor, and by its parent-death signal when the test
// process dies first (killed, crashed).
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vemo::test {

class PrivatePcscd {
  public:
    static constexpr const char* kReader = "Virtual PCD 00 00";  // vpcd's first slot

    PrivatePcscd() { start(); }
    ~PrivatePcscd() {
        stop();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    PrivatePcscd(const PrivatePcscd&) = delete;
    PrivatePcscd& operator=(const PrivatePcscd&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // No pcscd, because this machine gives the test no mount namespace (an unprivileged
    // container, a chroot for a user who is not root) and runs no system pcscd with vpcd.
    bool unavailable() const { return unavailable_; }
    // Where vpcd waits for the card: what the virtual unit's "vpcd" control line takes.
    std::string vpcd_endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
    bool is_private() const { return pid_ > 0; }

    // Stops the private pcscd without ending it (a pcscd that hangs), and lets it go on.
    // Returns once every thread of it has stopped: the signal takes effect a moment after
    // kill() returns.
    void pause() {
        if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return;
        for (int i = 0; i < 2000 && !stopped(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void resume() {
        if (pid_ > 0) kill(pid_, SIGCONT);
    }

    // Ends the private pcscd (a test of "pcscd not running"); the system one is left alone.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT);  // a stopped one too
        for (int i = 0; i < 300; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string log() const {
        std::ifstream in(dir_ + "/pcscd.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    static std::string find_pcscd() {
        for (const char* p : {"/usr/sbin/pcscd", "/usr/local/sbin/pcscd", "/sbin/pcscd"})
            if (access(p, X_OK) == 0) return p;
        return {};
    }

    // A port with its neighbour free too (vpcd's second slot listens on port + 1).
    static unsigned free_port_pair() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            socklen_t len = sizeof addr;
            if (bind(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                getsockname(a, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
                close(a);
                continue;
            }
            const unsigned port = ntohs(addr.sin_port);
            const int b = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            addr.sin_port = htons(static_cast<std::uint16_t>(port + 1));
            const bool next_free =
                port < 65535 && bind(b, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            close(a);
            close(b);
            if (next_free) return port;
        }
        return 0;
    }

    // Whether the mount of "/" propagates its events to others (its line of /proc/self/mountinfo
    // holds "shared:N" before the " - " separator).  Called in the forked child: plain reads
    // into a buffer of its own, nothing allocated.
    static bool root_is_shared() {
        static char info[1 << 16];
        const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        std::size_t n = 0;
        for (ssize_t r; n < sizeof info - 1 && (r = read(fd, info + n, sizeof info - 1 - n)) > 0;)
            n += static_cast<std::size_t>(r);
        close(fd);
        info[n] = '\0';
        for (char* line = info; line && *line;) {
            char* end = std::strchr(line, '\n');
            if (end) *end = '\0';
            // Fields: id, parent, device, root, mount point, options, optional fields, "-".
            char* field = line;
            for (int i = 0; i < 4 && field; ++i)
                if ((field = std::strchr(field, ' '))) ++field;
            if (field && std::strncmp(field, "/ ", 2) == 0) {
                const char* separator = std::strstr(field, " - ");
                const char* shared = std::strstr(field, " shared:");
                return shared && (!separator || shared < separator);
            }
            line = end ? end + 1 : nullptr;
        }
        return false;
    }

    // Whether every thread of the pcscd is stopped (state T in /proc/PID/task/TID/stat).
    bool stopped() const {
        std::error_code ec;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
            std::ifstream in(task.path() / "stat");
            std::string line;
            std::getline(in, line);
            const auto end = line.rfind(')');  // after the command name, which may hold spaces
            if (end == std::string::npos || end + 2 >= line.size() || line[end + 2] != 'T')
                return false;
        }
        return !ec;
    }

    static bool answers(const std::string& socket_path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }

    void start() {
        const std::string pcscd = find_pcscd();
        if (pcscd.empty()) {
            error_ = "pcscd is not installed (apt-get install pcscd vsmartcard-vpcd)";
            return;
        }
        const char* driver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
        if (access(driver, R_OK) != 0) {
            error_ = std::string("the vpcd driver ") + driver +
                     " is missing (apt-get install vsmartcard-vpcd)";
            return;
        }
        char tmpl[] = "/tmp/vemo-pcscd-XXXXXX";
        if (!mkdtemp(tmpl)) {
            error_ = std::string("cannot make a folder for pcscd: ") + std::strerror(errno);
            return;
        }
        dir_ = tmpl;
        const std::string run = dir_ + "/run", conf = dir_ + "/conf";
        mkdir(run.c_str(), 0755);
        mkdir(conf.c_str(), 0755);
        port_ = free_port_pair();
        if (port_ == 0) {
            error_ = "no free TCP port pair for vpcd";
            return;
        }
        {
            std::ofstream out(conf + "/vpcd");
            char port_hex[16];
            std::snprintf(port_hex, sizeof port_hex, "0x%X", port_);
            out << "FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:" << port_hex << "\nLIBPATH "
                << driver << "\nCHANNELID " << port_hex << "\n";
        }
        const std::string socket_path = run + "/pcscd.comm";
        const std::string log_path = dir_ + "/pcscd.log";
        const std::string uid_map = "0 " + std::to_string(getuid()) + " 1";
        const std::string gid_map = "0 " + std::to_string(getgid()) + " 1";
        const bool as_root = geteuid() == 0;

        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) {
            error_ = std::string("fork: ") + std::strerror(errno);
            return;
        }
        if (pid_ == 0) {
            const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 1);
            dup2(log, 2);
            const auto fail = [](const char* what) {
                const int e = errno;
                dprintf(2, "private pcscd: %s: %s\n", what, std::strerror(e));
                // Refused for want of privilege: this machine has no namespace for the test.
                _exit(e == EPERM || e == EACCES || e == ENOSPC ? kNoNamespace : 127);
            };
            if (unshare(as_root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
                fail(as_root ? "unshare(CLONE_NEWNS)" : "unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            if (!as_root) {
                const auto write_file = [&](const char* path, const std::string& text) {
                    const int fd = open(path, O_WRONLY);
                    if (fd < 0 || write(fd, text.data(), text.size()) < 0) fail(path);
                    close(fd);
                };
                write_file("/proc/self/setgroups", "deny");
                write_file("/proc/self/uid_map", uid_map);
                write_file("/proc/self/gid_map", gid_map);
            }
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                if (errno != EINVAL) fail("making the mounts private");
                // "/" is no mount point (a chroot): a binding of the root onto itself is, once
                // entered through "/.." (which crosses onto what is mounted on "/").
                if (mount("/", "/", nullptr, MS_BIND | MS_REC, nullptr) != 0)
                    fail("binding the root onto itself");
                if (chdir("/..") != 0 || chroot(".") != 0 || chdir("/") != 0)
                    fail("entering the root's binding");
                if (root_is_shared()) {
                    // The binding has reached the namespaces the root's mount shares its events
                    // with; taking it away takes it from there too.
                    umount2("/", MNT_DETACH);
                    dprintf(
                        2,
                        "private pcscd: the root of this chroot is no mount point and lies on a "
                        "shared mount, so a private mount namespace would leak into the "
                        "system's: bind the chroot's folder onto itself before entering it "
                        "(mount --bind DIR DIR)\n");
                    _exit(kNoNamespace);
                }
                if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                    fail("making the mounts private");
            }
            // /run/pcscd may not exist: a fresh /run of this namespace's own holds it.
            if (mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) fail("tmpfs on /run");
            if (mkdir("/run/pcscd", 0755) != 0) fail("mkdir /run/pcscd");
            if (mount(run.c_str(), "/run/pcscd", nullptr, MS_BIND, nullptr) != 0)
                fail("binding the test's folder on /run/pcscd");
            // pcscd ends when the test process does, however that ends.  Set last: a change of
            // credentials clears it.
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail("prctl(PR_SET_PDEATHSIG)");
            if (getppid() != parent) _exit(127);  // the test is gone already
            execl(pcscd.c_str(), "pcscd", "--foreground", "--config", conf.c_str(),
                  static_cast<char*>(nullptr));
            fail("exec pcscd");
        }
        bool no_namespace = false;
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                no_namespace = WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace;
                pid_ = -1;
                break;
            }
            if (answers(socket_path)) {
                setenv("PCSCLITE_CSOCK_NAME", socket_path.c_str(), 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::string why = log();
        while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back())))
            why.pop_back();
        stop();
        if (why.empty()) why = "pcscd did not open its socket within 5 s";
        // The machine's own pcscd, if it runs with the vpcd reader on its default port.
        const char* system_socket = "/run/pcscd/pcscd.comm";
        if (answers(system_socket) && access("/etc/reader.conf.d/vpcd", R_OK) == 0) {
            port_ = 35963;
            setenv("PCSCLITE_CSOCK_NAME", system_socket, 1);
            return;
        }
        unavailable_ = no_namespace;
        error_ = "cannot start a private pcscd (" + why +
                 ") and no system pcscd with the vpcd reader is running (start one: "
                 "sudo systemctl start pcscd)";
    }

    // The child's exit status when this machine gives it no mount namespace.
    static constexpr int kNoNamespace = 77;

    std::string dir_;
    std::string error_;
    unsigned port_ = 0;
    pid_t pid_ = -1;
    bool unavailable_ = false;
};

}  // namespace vemo::test
