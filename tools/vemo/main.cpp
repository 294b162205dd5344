// vemo: the unit's functions from the command line.
//   vemo [--port P] [--baud B] [--addr N] [--sim] [--trace] [--json]
//        COMMAND [ARGS...] [then COMMAND ...]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "cli.h"
#include "connection/port_diagnosis.h"
#include "connection/unit_defaults.h"
#include "sim/core/simulator.h"

using namespace vemo::cli;

namespace {

void usage(std::ostream& out) {
    out << "usage: vemo [options] COMMAND [ARGS...] [then COMMAND [ARGS...]]...\n"
           "options:\n"
           "  --port P       serial port: a path, COM1..COM256 or a name under /dev\n"
           "                 (default: the link a running vemo-sim announces)\n"
           "  --baud B       line speed (default 9600)\n"
           "  --addr N       device address 0..8 (frames carry the address byte)\n"
           "  --sim          run the virtual unit in this process and talk to it\n"
           "  --sim-baud B   with --sim: the virtual unit's own speed (default: --baud)\n"
           "  --sim-addr N   with --sim: the virtual unit's address (default: --addr)\n"
           "  --sim-vpcd H:P with --sim: where vpcd waits for the card of the unit's open PC/SC\n"
           "                 interface (default 127.0.0.1:35963)\n"
           "  --sim-replay FILE\n"
           "                 the virtual unit plays back the communication record FILE (vemo-3's\n"
           "                 saved record, --trace output); it stops at a frame the record does\n"
           "                 not hold\n"
           "  --trace        print each command's communication record\n"
           "  --json         each command's results as one JSON object on a line of stdout\n"
           "commands:\n";
    for (const Command& c : commands()) {
        std::string head = "  " + c.name + (c.usage.empty() ? "" : " " + c.usage);
        out << head << "\n      " << c.help << "\n";
    }
}

// A speed the unit supports.
unsigned line_speed(const std::string& word, const std::string& option) {
    const auto n = parse_number(word);
    if (!n || !vemo::tools::is_line_speed(*n))
        throw UsageError{option + " " + word + ": the unit supports " +
                         vemo::tools::line_speeds_text() + " bit/s"};
    return static_cast<unsigned>(*n);
}

struct Step {
    const Command* command;
    Args args;
};

// The commands of the line, each checked before any of them runs, so a wrong word anywhere in a
// chain sends nothing.  Says what is wrong and returns nullopt.
std::optional<std::vector<Step>> read_steps(Context& ctx, int i, int argc, char** argv) {
    std::vector<Step> steps;
    while (i < argc) {
        const Command* cmd = find_command(argv[i]);
        if (!cmd) {
            ctx.refuse(2, std::string("unknown command '") + argv[i] + "' (try --help)");
            return std::nullopt;
        }
        Args args;
        for (++i; i < argc && std::string(argv[i]) != "then"; ++i)
            args.push_back(argv[i]);
        if (i < argc) ++i;  // past "then"
        steps.push_back({cmd, std::move(args)});
    }
    ctx.checking = true;
    // A check prints nothing: what a command shows before its first call goes nowhere.
    std::cout.flush();
    std::fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    const Step* refused = nullptr;
    std::string why;
    for (const Step& s : steps) {
        try {
            ctx.begin(s.command->name, s.args);
            s.command->run(ctx, s.args);
        } catch (const Checked&) {
        } catch (const UsageError& e) {
            refused = &s;
            why = e.message;
            break;
        }
    }
    std::cout.flush();
    std::fflush(stdout);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        close(out);
    }
    if (null >= 0) close(null);
    ctx.checking = false;
    if (refused) {
        ctx.begin(refused->command->name, refused->args);
        ctx.error(refused->command->name + ": " + why);
        ctx.end(2);
        return std::nullopt;
    }
    return steps;
}

std::string announced_sim_port() {
    const std::string link = vemo::tools::announced_link_path();
    struct stat st {};
    return stat(link.c_str(), &st) == 0 ? link : std::string();
}

// The unit a new user meets with --sim: a card box and a person at the gate with cards.
void stock_embedded_unit(vemo::sim::Simulator& sim) {
    for (const char* line : {"box fill 20 white-card", "operator on 200 300"})
        sim.control(line);
    // Cards that the fixtures of this build do not have are simply left out of the hand.
    for (const char* id : {"bank-debit", "white-card"})
        sim.control(std::string("operator hand ") + id);
}

// The embedded unit's replay of `file`: reports on stderr.  Says what is wrong with the record
// and returns nullopt when it cannot be read.
std::optional<vemo::sim::replay::Settings> replay_settings(Context& ctx, const std::string& file) {
    namespace replay = vemo::sim::replay;
    replay::RecordError error;
    auto record = replay::read_record_file(file, error);
    if (!record) {
        ctx.refuse(2, "--sim-replay " + file + ": " + error.text());
        return std::nullopt;
    }
    for (const std::string& note : record->notes)
        std::cerr << "vemo: warning: " << file << ": " << note << "\n";
    replay::Settings s;
    s.record = std::make_shared<const replay::Record>(std::move(*record));
    s.name = file;
    s.notify = [](replay::Settings::Event e, const std::string& text) {
        if (e == replay::Settings::Event::Mismatch) std::cerr << "vemo: " << text << std::endl;
    };
    return s;
}

// True when the words before the first command hold --json, looked for before the options are
// read: a wrong option, before or after it, is answered in JSON too.
bool json_wanted(int argc, char** argv) {
    for (int i = 1; i < argc && !find_command(argv[i]); ++i)
        if (std::string(argv[i]) == "--json") return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Context ctx;
    ctx.json = json_wanted(argc, argv);
    bool use_sim = false;
    long sim_baud = -1, sim_addr = -2;
    std::string sim_vpcd;
    std::string replay_file;
    bool addr_given = false;
    int i = 1;
    try {
        for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
            const std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw UsageError{a + " needs a value"};
                return argv[++i];
            };
            if (a == "--port") {
                ctx.port = value();
                if (ctx.port.empty())
                    throw UsageError{
                        "--port needs a port: a path, COM1..COM256 or a name under /dev"};
            } else if (a == "--baud")
                ctx.baud = line_speed(value(), a);
            else if (a == "--addr") {
                ctx.mac_addr = static_cast<unsigned char>(number(value(), 0, 8));
                ctx.use_addr = 1;
                addr_given = true;
            } else if (a == "--sim")
                use_sim = true;
            else if (a == "--sim-baud")
                sim_baud = line_speed(value(), a);
            else if (a == "--sim-addr")
                sim_addr = value() == "none" ? -1 : number(argv[i], 0, 8);
            else if (a == "--sim-vpcd")
                sim_vpcd = value();
            else if (a == "--sim-replay") {
                replay_file = value();
                use_sim = true;
            } else if (a == "--trace")
                ctx.trace = true;
            else if (a == "--json")
                ctx.json = true;
            else if (a == "--help") {
                usage(std::cout);
                return 0;
            } else
                throw UsageError{"unknown option " + a};
        }
    } catch (const UsageError& e) {
        ctx.refuse(2, e.message + " (try --help)");
        return 2;
    }
    if (i >= argc) {
        usage(std::cerr);
        if (ctx.json) ctx.refuse(2, "no command given (try --help)");
        return 2;
    }

    std::unique_ptr<vemo::sim::Simulator> sim;
    if (use_sim) {
        vemo::sim::Simulator::Options opt;
        opt.unit.baud = sim_baud > 0 ? static_cast<unsigned>(sim_baud) : ctx.baud;
        if (sim_addr >= 0)
            opt.unit.address = static_cast<std::uint8_t>(sim_addr);
        else if (sim_addr == -2 && addr_given)
            opt.unit.address = ctx.mac_addr;
        if (!replay_file.empty() && !(opt.replay = replay_settings(ctx, replay_file))) return 2;
        sim = std::make_unique<vemo::sim::Simulator>(opt);
        if (!sim->ok()) {
            ctx.refuse(3, "cannot start the virtual unit: " + sim->error());
            return 3;
        }
        stock_embedded_unit(*sim);
        if (!sim_vpcd.empty())
            if (const std::string answer = sim->control("vpcd " + sim_vpcd); answer != "ok") {
                ctx.refuse(2, "--sim-vpcd: " + answer);
                return 2;
            }
        ctx.sim = sim.get();
        ctx.port = sim->port();
    }
    // The embedded unit is up (its control lines are among what a chain may say), the port not
    // yet open.
    const auto steps = read_steps(ctx, i, argc, argv);
    if (!steps) return 2;
    // A chain of commands that talk only to the host's PC/SC readers opens no port.
    const bool host_only = std::all_of(steps->begin(), steps->end(), [](const Step& s) {
        return s.command->host_only && s.command->host_only(s.args);
    });
    if (ctx.port.empty() && !host_only) ctx.port = announced_sim_port();
    if (ctx.port.empty() && !host_only) {
        ctx.refuse(3, "no running vemo-sim found at " + vemo::tools::announced_link_path() +
                          ": start one (vemo-sim &), give the unit's port with --port, or use "
                          "--sim for a virtual unit in this process");
        return 3;
    }
    if (!host_only) ctx.handle = Vemo_CommOpenWithBaud(ctx.port.c_str(), ctx.baud);
    if (!ctx.handle && !host_only) {
        ctx.refuse(3, "cannot open " + ctx.port + " at " + std::to_string(ctx.baud) + " bit/s: " +
                          vemo::tools::describe(vemo::tools::open_failure(ctx.port.c_str())));
        return 3;
    }

    int status = 0;
    for (const Step& s : *steps) {
        ctx.begin(s.command->name, s.args);
        try {
            status = s.command->run(ctx, s.args);
        } catch (const UsageError& e) {
            // Words only a reply could show wrong (checked in advance as far as they can be).
            ctx.error(s.command->name + ": " + e.message);
            status = 2;
        }
        ctx.end(status);
        if (status != 0) break;
    }
    if (ctx.handle) Vemo_CommClose(ctx.handle);
    if (sim && !replay_file.empty() && !sim->replay_played_out())
        std::cerr << "vemo: replay: " << sim->replay_progress() << "\n";
    return status;
}
