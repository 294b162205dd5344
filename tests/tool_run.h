// Running the command line as a user does: a separate process, its output and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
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

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

}  // namespace vemo::test
