// vemo-sim: the virtual card reader on a pseudo-terminal (or a real serial device), controlled by
// text lines on stdin and on a Unix socket.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "connection/unit_defaults.h"
#include "core/simulator.h"

namespace {

// SIGINT and SIGTERM reach the main loop through this pipe, whichever thread the system gave
// them to.
int g_signal_pipe[2] = {-1, -1};
// What a byte in the pipe means beyond a signal.
constexpr char kReplayStopped = 2;
void on_signal(int) {
    const int saved = errno;
    const char c = 1;
    (void)!write(g_signal_pipe[1], &c, 1);
    errno = saved;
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
           "  --replay FILE     play a communication record back: answer each host frame the\n"
           "                    record holds with the bytes recorded after it\n"
           "  --replay-timing immediate|line\n"
           "                    recorded bytes go back at once (default) or at the line speed\n"
           "  --replay-mismatch stop|model\n"
           "                    after a frame the record does not hold: report it and end with\n"
           "                    status 1 (default), or go on answering from the unit's model\n"
           "  --quiet           print only the port\n"
           "Control lines (stdin or socket):\n"
        << vemo::sim::Simulator::control_help()
        << "quit | exit                    stop vemo-sim (stdin), end the connection (socket)\n";
}

// Control lines as they arrive from stdin or a socket, in pieces of any size.
class ControlLines {
  public:
    // The longest control line taken; a card's data fits many times over.
    static constexpr std::size_t kMaxLine = 4096;
    enum class Status { Open, Closed, Quit, TooLong };

    // Reads what `fd` has and hands each line it completes, without its "\n" or "\r\n", to
    // `on_line`.  A line that grows past kMaxLine is skipped to its end after `on_too_long()`,
    // or ends the reading with TooLong when that returns false.  Closed at the end of the input;
    // Quit at a line "quit" or "exit" (the lines after it are not taken).
    template <class Line, class TooLong>
    Status read_from(int fd, Line&& on_line, TooLong&& on_too_long) {
        char buf[1024];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return Status::Closed;
        std::string_view in(buf, static_cast<std::size_t>(n));
        while (!in.empty()) {
            const std::size_t nl = in.find('\n');
            const std::string_view piece = in.substr(0, nl);
            in.remove_prefix(nl == std::string_view::npos ? in.size() : nl + 1);
            if (!skipping_ && pending_.size() + piece.size() > kMaxLine) {
                pending_.clear();
                if (!on_too_long()) return Status::TooLong;
                skipping_ = true;
            }
            if (!skipping_) pending_.append(piece);
            if (nl == std::string_view::npos) break;
            if (std::exchange(skipping_, false)) continue;
            std::string line = std::exchange(pending_, {});
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line == "quit" || line == "exit") return Status::Quit;
            on_line(line);
        }
        return Status::Open;
    }

  private:
    std::string pending_;
    bool skipping_ = false;
};

const std::string kTooLong =
    "error: a control line has at most " + std::to_string(ControlLines::kMaxLine) + " bytes";

// Serves one control connection: a line in, the answer and a blank line out.  A line too long
// ends the connection.
void serve(vemo::sim::Simulator& sim, int fd) {
    ControlLines lines;
    const auto say = [&](const std::string& text) { (void)!write(fd, text.data(), text.size()); };
    const auto answer = [&](const std::string& line) { say(sim.control(line) + "\n\n"); };
    const auto too_long = [&] {
        say(kTooLong + "; connection closed\n\n");
        return false;
    };
    while (lines.read_from(fd, answer, too_long) == ControlLines::Status::Open) {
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
    std::string replay_file;
    vemo::sim::replay::Settings replay;
    bool replay_choice = false;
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
            const std::string baud = next();
            const auto n = vemo::sim::parse_control_number(baud);
            if (!n || !vemo::tools::is_line_speed(*n)) {
                std::cerr << "vemo-sim: --baud " << baud << ": the unit supports "
                          << vemo::tools::line_speeds_text() << " bit/s\n";
                return 2;
            }
            setup.push_back("speed " + baud);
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
        } else if (a == "--replay") {
            replay_file = next();
        } else if (a == "--replay-timing") {
            const std::string word = next();
            const auto timing = vemo::sim::replay::parse_timing(word);
            if (!timing) {
                std::cerr << "vemo-sim: --replay-timing " << word << ": immediate or line\n";
                return 2;
            }
            replay.timing = *timing;
            replay_choice = true;
        } else if (a == "--replay-mismatch") {
            const std::string word = next();
            const auto choice = vemo::sim::replay::parse_on_mismatch(word);
            if (!choice) {
                std::cerr << "vemo-sim: --replay-mismatch " << word << ": stop or model\n";
                return 2;
            }
            replay.on_mismatch = *choice;
            replay_choice = true;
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

    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "vemo-sim: cannot create a pipe: " << std::strerror(errno) << "\n";
        return 1;
    }
    if (replay_choice && replay_file.empty()) {
        std::cerr << "vemo-sim: --replay-timing and --replay-mismatch go with --replay FILE\n";
        return 2;
    }
    if (!replay_file.empty()) {
        vemo::sim::replay::RecordError error;
        auto record = vemo::sim::replay::read_record_file(replay_file, error);
        if (!record) {
            std::cerr << "vemo-sim: --replay " << replay_file << ": " << error.text() << "\n";
            return 2;
        }
        for (const std::string& note : record->notes)
            std::cerr << "vemo-sim: warning: " << replay_file << ": " << note << "\n";
        if (!quiet)
            std::cout << "vemo-sim: replaying " << replay_file << ": " << record->host_lines
                      << " frames of the host (" << record->other_lines
                      << " lines of other text passed over)" << std::endl;
        replay.record = std::make_shared<const vemo::sim::replay::Record>(std::move(*record));
        replay.name = replay_file;
        const bool stop = replay.on_mismatch == vemo::sim::replay::OnMismatch::Stop;
        replay.notify = [stop, quiet](vemo::sim::replay::Settings::Event e,
                                      const std::string& text) {
            if (e == vemo::sim::replay::Settings::Event::Played) {
                if (!quiet) std::cout << "vemo-sim: " << text << std::endl;
                return;
            }
            std::cerr << "vemo-sim: " << text << std::endl;
            if (stop) (void)!write(g_signal_pipe[1], &kReplayStopped, 1);
        };
        opt.replay = std::move(replay);
    }

    vemo::sim::Simulator sim(opt);
    if (!sim.ok()) {
        std::cerr << "vemo-sim: " << sim.error() << "\n";
        return 1;
    }
    std::istringstream notices(sim.error());
    for (std::string line; std::getline(notices, line);)
        std::cerr << "vemo-sim: warning: " << line << "\n";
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
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit makes a save fail with its reason instead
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
    bool stdin_open = true, stop = false;
    int status = 0;
    while (!stop) {
        pollfd fds[3] = {
            {g_signal_pipe[0], POLLIN, 0}, {stdin_open ? 0 : -1, POLLIN, 0}, {listener, POLLIN, 0}};
        if (poll(fds, 3, -1) <= 0) continue;
        if (fds[0].revents & POLLIN) {  // SIGINT or SIGTERM, or a replay that stopped
            char why = 0;
            if (read(g_signal_pipe[0], &why, 1) == 1 && why == kReplayStopped) status = 1;
            break;
        }
        if (fds[2].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) std::thread(serve, std::ref(sim), client).detach();
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            const auto too_long = [] {
                std::cout << kTooLong << std::endl;
                return true;  // the line is skipped, the next ones taken
            };
            switch (input.read_from(0, answer, too_long)) {
                case ControlLines::Status::Open:
                case ControlLines::Status::TooLong:
                    break;
                case ControlLines::Status::Closed:
                    stdin_open = false;  // keep serving the line and the socket
                    break;
                case ControlLines::Status::Quit:
                    stop = true;
                    break;
            }
        }
    }
    if (linked) unlink(link.c_str());
    if (listener >= 0) {
        close(listener);
        unlink(socket_path.c_str());
    }
    if (!replay_file.empty() && !sim.replay_played_out())
        std::cerr << "vemo-sim: replay: " << sim.replay_progress() << std::endl;
    // End now, whatever the unit or a control connection is doing: nothing is saved at the end,
    // and a save still running leaves its file as it was (saves rename a finished copy).
    std::cout.flush();
    std::_Exit(status);
}
