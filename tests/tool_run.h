// Running the command line as a user does: a separate process, its output and exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#ifndef VEMO_TOOL
#error "VEMO_TOOL must name the vemo binary"
#endif

namespace vemo::test {

struct ToolRun {
    int status;
    std::string out;
};

// The tool with `args`, in an environment changed by `env` ("NAME=VALUE ...", for the shell).
inline ToolRun run_tool_in(const std::string& env, const std::string& args) {
    const std::string cmd = env + " " + std::string(VEMO_TOOL) + " " + args + " 2>&1";
    ToolRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline ToolRun run_tool(const std::string& args) {
    return run_tool_in("", args);
}

// The tool as a process of its own, its output (stdout and stderr) on a pipe: for a test that acts
// on the process while it runs (a signal) or limits it (`in_child` runs in the child before the
// tool starts, a resource limit say).
class ToolProcess {
  public:
    explicit ToolProcess(const std::string& args, const std::function<void()>& in_child = {}) {
        int p[2];
        if (pipe(p) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(p[1], STDOUT_FILENO);
            dup2(p[1], STDERR_FILENO);
            close(p[0]);
            close(p[1]);
            if (in_child) in_child();
            const std::string cmd = "exec " + std::string(VEMO_TOOL) + " " + args;
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(p[1]);
        out_fd_ = p[0];
    }
    ~ToolProcess() {
        if (pid_ > 0 && status_ < -1) {
            kill(pid_, SIGKILL);
            wait();
        }
        if (out_fd_ >= 0) close(out_fd_);
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Reads the output until it holds `text` (true) or ends (false).
    bool read_until(const std::string& text) {
        while (out.find(text) == std::string::npos)
            if (!read_some()) return false;
        return true;
    }
    // Reads the rest of the output and waits for the end: the exit status (-1 for a signal).
    int wait() {
        while (read_some()) {
        }
        if (status_ < -1 && pid_ > 0) {
            int st = 0;
            waitpid(pid_, &st, 0);
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        return status_;
    }

    std::string out;

  private:
    bool read_some() {
        if (out_fd_ < 0) return false;
        char buf[4096];
        ssize_t n;
        while ((n = read(out_fd_, buf, sizeof buf)) < 0 && errno == EINTR) {
        }
        if (n <= 0) return false;
        out.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int status_ = -2;  // not yet waited for
};

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

}  // namespace vemo::test
