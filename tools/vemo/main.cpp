// vemo: the unit's functions from the command line.
//   vemo [--port P] [--baud B] [--addr N] [--sim] [--trace] COMMAND [ARGS...] [then COMMAND ...]
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "cli.h"
#include "sim/core/simulator.h"
#include "tools/common/port_diagnosis.h"
#include "tools/common/unit_defaults.h"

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
           "  --trace        print each command's communication record\n"
           "commands:\n";
    for (const Command& c : commands()) {
        std::string head = "  " + c.name + (c.usage.empty() ? "" : " " + c.usage);
        out << head << "\n      " << c.help << "\n";
    }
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

}  // namespace

int main(int argc, char** argv) {
    Context ctx;
    bool use_sim = false;
    long sim_baud = -1, sim_addr = -2;
    bool addr_given = false;
    int i = 1;
    try {
        for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
            const std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw UsageError{a + " needs a value"};
                return argv[++i];
            };
            if (a == "--port")
                ctx.port = value();
            else if (a == "--baud")
                ctx.baud = static_cast<unsigned>(number(value(), 1, 4000000));
            else if (a == "--addr") {
                ctx.mac_addr = static_cast<unsigned char>(number(value(), 0, 8));
                ctx.use_addr = 1;
                addr_given = true;
            } else if (a == "--sim")
                use_sim = true;
            else if (a == "--sim-baud")
                sim_baud = number(value(), 1, 4000000);
            else if (a == "--sim-addr")
                sim_addr = value() == "none" ? -1 : number(argv[i], 0, 8);
            else if (a == "--trace")
                ctx.trace = true;
            else if (a == "--help") {
                usage(std::cout);
                return 0;
            } else
                throw UsageError{"unknown option " + a};
        }
    } catch (const UsageError& e) {
        std::cerr << "vemo: " << e.message << " (try --help)\n";
        return 2;
    }
    if (i >= argc) {
        usage(std::cerr);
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
        sim = std::make_unique<vemo::sim::Simulator>(opt);
        if (!sim->ok()) {
            std::cerr << "vemo: cannot start the virtual unit: " << sim->error() << "\n";
            return 3;
        }
        stock_embedded_unit(*sim);
        ctx.sim = sim.get();
        ctx.port = sim->port();
    }
    if (ctx.port.empty()) ctx.port = announced_sim_port();
    if (ctx.port.empty()) {
        std::cerr << "vemo: no port given (use --port, or --sim for the virtual unit)\n";
        return 2;
    }
    ctx.handle = Vemo_CommOpenWithBaud(ctx.port.c_str(), ctx.baud);
    if (!ctx.handle) {
        std::cerr << "vemo: cannot open " << ctx.port << " at " << ctx.baud << " bit/s: "
                  << vemo::tools::describe(vemo::tools::open_failure(ctx.port.c_str())) << "\n";
        return 3;
    }

    int status = 0;
    while (i < argc && status == 0) {
        const Command* cmd = find_command(argv[i]);
        if (!cmd) {
            std::cerr << "vemo: unknown command '" << argv[i] << "' (try --help)\n";
            status = 2;
            break;
        }
        Args args;
        for (++i; i < argc && std::string(argv[i]) != "then"; ++i)
            args.push_back(argv[i]);
        if (i < argc) ++i;  // past "then"
        try {
            status = cmd->run(ctx, args);
        } catch (const UsageError& e) {
            std::cerr << "vemo: " << cmd->name << ": " << e.message << "\n";
            status = 2;
        }
    }
    if (ctx.handle) Vemo_CommClose(ctx.handle);
    return status;
}
