// vemo-sim: the virtual card reader on a pseudo-terminal (or a real serial device), controlled by
// text lines on stdin and on a Unix socket.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/simulator.h"
#include "tools/common/unit_defaults.h"

namespace {

std::atomic<bool> g_stop{false};
void on_signal(int) {
    g_stop = true;
}

void usage() {
    std::cout
        << "usage: vemo-sim [options]\n"
           "  --baud B          the unit's line speed (default 9600)\n"
           "  --addr N          the unit answers frames with device address N (0..8)\n"
           "  --pace            send and take in bytes at the line speed\n"
           "  --cards DIR       card files (default: the project's fixtures)\n"
           "  --device PATH     use a real serial device instead of a pseudo-terminal\n"
           "  --link PATH       symlink to the port (default $XDG_RUNTIME_DIR/vemo-sim.tty)\n"
           "  --socket PATH     control socket (default $XDG_RUNTIME_DIR/vemo-sim.sock)\n"
           "  --vpcd HOST:PORT  where vpcd waits for the card of the open PC/SC interface\n"
           "                    (default 127.0.0.1:35963)\n"
           "  --box N ID        put N cards of ID into the card box\n"
           "  --operator ID...  an operator stand-in that inserts these cards and takes them back\n"
           "  --quiet           print only the port\n"
           "Control lines (stdin or socket):\n"
        << vemo::sim::Simulator::control_help()
        << "quit | exit                    stop vemo-sim (stdin), end the connection (socket)\n";
}

// Control lines as they arrive from stdin or a socket, in pieces of any size.
class ControlLines {
  public:
    enum class Status { Open, Closed, Quit };

    // Reads what `fd` has and hands each line it completes, without its "\n" or "\r\n", to
    // `on_line`.  Closed at the end of the input; Quit at a line "quit" or "exit" (the lines
    // after it are not taken).
    template <class F>
    Status read_from(int fd, F&& on_line) {
        char buf[1024];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return Status::Closed;
        pending_.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line == "quit" || line == "exit") return Status::Quit;
            on_line(line);
        }
        return Status::Open;
    }

  private:
    std::string pending_;
};

// Serves one control connection: a line in, the answer and a blank line out.
void serve(vemo::sim::Simulator& sim, int fd) {
    ControlLines lines;
    const auto answer = [&](const std::string& line) {
        const std::string text = sim.control(line) + "\n\n";
        (void)!write(fd, text.data(), text.size());
    };
    while (lines.read_from(fd, answer) == ControlLines::Status::Open) {
    }
    close(fd);
}

int listen_on(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof addr.sun_path) return -1;
    std::strcpy(addr.sun_path, path.c_str());
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    vemo::sim::Simulator::Options opt;
    std::string link = vemo::tools::announced_link_path();
    std::string socket_path = vemo::tools::runtime_dir() + "/vemo-sim.sock";
    std::vector<std::string> setup;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "vemo-sim: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--baud") {
            setup.push_back("speed " + next());
        } else if (a == "--addr") {
            setup.push_back("address " + next());
        } else if (a == "--pace") {
            opt.pace = true;
        } else if (a == "--cards") {
            opt.cards_dir = next();
        } else if (a == "--device") {
            opt.device = next();
        } else if (a == "--link") {
            link = next();
        } else if (a == "--socket") {
            socket_path = next();
        } else if (a == "--vpcd") {
            setup.push_back("vpcd " + next());
        } else if (a == "--box") {
            const std::string n = next();
            setup.push_back("box fill " + n + " " + next());
        } else if (a == "--operator") {
            std::string hand;
            while (i + 1 < argc && argv[i + 1][0] != '-')
                hand += std::string(" ") + argv[++i];
            if (!hand.empty()) setup.push_back("operator hand" + hand);
            setup.push_back("operator on");
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::cerr << "vemo-sim: unknown option " << a << " (try --help)\n";
            return 2;
        }
    }

    vemo::sim::Simulator sim(opt);
    if (!sim.ok()) {
        std::cerr << "vemo-sim: " << sim.error() << "\n";
        return 1;
    }
    if (!sim.error().empty()) std::cerr << "vemo-sim: warning: " << sim.error() << "\n";
    for (const std::string& line : setup) {
        const std::string answer = sim.control(line);
        if (answer.rfind("error", 0) == 0) {
            std::cerr << "vemo-sim: " << line << ": " << answer << "\n";
            return 2;
        }
    }

    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    signal(SIGPIPE, SIG_IGN);
    unlink(link.c_str());
    const bool linked = !link.empty() && symlink(sim.port().c_str(), link.c_str()) == 0;
    const int listener = listen_on(socket_path);
    if (quiet) {
        std::cout << sim.port() << std::endl;
    } else {
        std::cout << "vemo-sim: port " << sim.port();
        if (linked) std::cout << " (link " << link << ")";
        if (listener >= 0) std::cout << ", control socket " << socket_path;
        std::cout << "\nvemo-sim: type 'help' for the control lines, Ctrl-C to stop" << std::endl;
    }

    ControlLines input;
    const auto answer = [&](const std::string& line) {
        std::cout << sim.control(line) << std::endl;
    };
    bool stdin_open = true;
    while (!g_stop) {
        pollfd fds[2] = {{stdin_open ? 0 : -1, POLLIN, 0}, {listener, POLLIN, 0}};
        if (poll(fds, 2, 500) <= 0) continue;
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) std::thread(serve, std::ref(sim), client).detach();
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            switch (input.read_from(0, answer)) {
                case ControlLines::Status::Open:
                    break;
                case ControlLines::Status::Closed:
                    stdin_open = false;  // keep serving the line and the socket
                    break;
                case ControlLines::Status::Quit:
                    g_stop = true;
                    break;
            }
        }
    }
    if (linked) unlink(link.c_str());
    if (listener >= 0) {
        close(listener);
        unlink(socket_path.c_str());
    }
    return 0;
}
