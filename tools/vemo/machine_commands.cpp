// Machine control and status commands: probe, version, reset, entry, movement, stop position,
// unit speed, EOT, the status queries, feeding a card and the guided tour.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <thread>

#include "cli.h"
#include "connection/unit_defaults.h"
#include "sim/core/simulator.h"
#include "texts/status_text.h"

namespace vemo::cli {
namespace {

using texts::Lang;
constexpr Lang kEn = Lang::English;

const std::vector<std::pair<std::string, char>> kResetNames = {
    {"eject", '0'}, {"retrieve", '1'}, {"magnetic", '2'}, {"ic", '3'}, {"stay", '4'}};
const std::vector<std::pair<std::string, char>> kMoveNames = {{"magnetic", '0'}, {"ic", '1'},
                                                              {"hold", '2'},     {"gate", '3'},
                                                              {"retrieve", '4'}, {"card-box", '7'}};
const std::vector<std::pair<std::string, char>> kStopNames = {
    {"front", '0'}, {"front-clip", '1'}, {"rf", '2'},
    {"ic", '3'},    {"rear-clip", '4'},  {"retain", '5'}};

using vemo::tools::kProbeSpeeds;

std::string version_text(const unsigned char* data) {
    std::string s;
    for (int i = 0; i < 24 && data[i]; ++i)
        s += static_cast<char>(data[i]);
    return s;
}

// One command with a Pm and nothing back.
int simple(Context& c, const char* what,
           int (*fn)(VemoHandle, unsigned char, unsigned char, unsigned char, char*),
           unsigned char pm) {
    return c.step(what, [&](char* rec) { return fn(c.handle, c.use_addr, c.mac_addr, pm, rec); });
}

int probe(Context& c, const Args& a) {
    bool addr_mode = false;
    for (const auto& w : a) {
        if (w == "--addr-mode")
            addr_mode = true;
        else
            throw UsageError{"usage: probe [--addr-mode]"};
    }
    unsigned char data[32] = {};
    Value::List tried;
    for (unsigned speed : kProbeSpeeds) {
        if (!c.reopen(speed)) {
            c.field("tried", tried);
            c.error("probe: cannot open " + c.port + " at " + std::to_string(speed) + " bit/s");
            return 3;
        }
        const int last = addr_mode ? 7 : 0;
        for (int addr = 0; addr <= last; ++addr) {
            const std::string what = "probe at " + std::to_string(speed) + " bit/s" +
                                     (addr_mode ? ", device " + std::to_string(30 + addr) : "");
            const int rc = c.call(what, [&](char* rec) {
                return Vemo_AutoTestMachine(c.handle, addr_mode, static_cast<unsigned char>(addr),
                                            data, rec);
            });
            if (addr_mode)
                c.printf("  %6u bit/s, device %02d: %s\n", speed, 30 + addr,
                         rc == 0 ? "answered" : "no answer");
            else
                c.printf("  %6u bit/s: %s\n", speed, rc == 0 ? "answered" : "no answer");
            Value::Object attempt{{"baud", speed}};
            if (addr_mode) attempt.emplace_back("device_number", 30 + addr);
            attempt.emplace_back("answered", rc == 0);
            tried.push_back(std::move(attempt));
            if (rc == 0) {
                c.use_addr = addr_mode;
                c.mac_addr = static_cast<unsigned char>(addr);
                c.printf("found the unit at %u bit/s", speed);
                if (addr_mode) c.printf(", device number %02d", 30 + addr);
                c.printf("\n");
                c.field("baud", speed);
                if (addr_mode) c.field("device_number", 30 + addr);
                c.field("tried", tried);
                return 0;
            }
        }
    }
    c.field("tried", tried);
    c.error("probe: no unit answered on " + c.port + " at 9600 to 115200 bit/s" +
            (addr_mode ? " with device numbers 30 to 37" : " (try --addr-mode)"));
    return 1;
}

int version(Context& c, const Args& a) {
    need_args(a, 0, 0, "version");
    c.checked();
    char lib[64] = {};
    Vemo_GetSysVersion(c.handle, lib);
    c.out() << "library:    " << lib << "\n";
    c.field("library", std::string(lib));
    unsigned char reader[48] = {}, dispenser[48] = {};
    // The unit tells its versions in answer to the resets that take the card to the IC-card and
    // the magnetic read positions.
    if (c.call("reset 3", [&](char* r) {
            return Vemo_Reset(c.handle, c.use_addr, c.mac_addr, '3', reader, r);
        }))
        return 1;
    if (c.call("reset 2", [&](char* r) {
            return Vemo_Reset(c.handle, c.use_addr, c.mac_addr, '2', dispenser, r);
        }))
        return 1;
    c.out() << "reader:     " << version_text(reader) << "\n"
            << "dispenser:  " << version_text(dispenser) << "\n";
    c.field("reader", version_text(reader));
    c.field("dispenser", version_text(dispenser));
    return 0;
}

int reset(Context& c, const Args& a) {
    need_args(a, 0, 1, "reset [MODE]");
    const unsigned char mode = a.empty() ? '2' : selector(a[0], "01234", kResetNames);
    unsigned char data[48] = {};
    const int rc = c.call("reset", [&](char* r) {
        return Vemo_Reset(c.handle, c.use_addr, c.mac_addr, mode, data, r);
    });
    if (rc) return 1;
    const std::string v = version_text(data);
    c.out() << "reset: done" << (v.empty() ? "" : ", version " + v) << "\n";
    if (!v.empty()) c.field("version", v);
    return 0;
}

// A card position reply under its heading, and as the field "position".
void show_position(Context& c, const unsigned char* d, const char* heading) {
    c.out() << heading << "\n";
    print_text(c.out(), texts::card_position_text(d, kEn));
    c.field("position", decoded(d, 3, [&](Lang l) { return texts::card_position_text(d, l); }));
}

int status(Context& c, const Args& a) {
    need_args(a, 0, 1, "status [position|sensors|voltage|entry|id|count]");
    const std::string what = a.empty() ? "all" : a[0];
    const bool all = what == "all";
    if (!all && what != "position" && what != "sensors" && what != "voltage" && what != "entry" &&
        what != "id" && what != "count")
        throw UsageError{"usage: status [position|sensors|voltage|entry|id|count]"};
    auto query = [&](const char* name,
                     int (*fn)(VemoHandle, unsigned char, unsigned char, unsigned char*, char*),
                     unsigned char* data) {
        return c.call(name, [&](char* r) { return fn(c.handle, c.use_addr, c.mac_addr, data, r); });
    };
    int failures = 0;
    unsigned char d[64];
    if (all || what == "position") {
        std::fill(std::begin(d), std::end(d), 0);
        if (query("card position", Vemo_CheckCardPosition, d) == 0)
            show_position(c, d, "card position:");
        else
            ++failures;
    }
    if (all || what == "sensors") {
        std::fill(std::begin(d), std::end(d), 0);
        if (query("sensor states", Vemo_CheckSensorStates, d) == 0) {
            c.out() << "sensors:\n";
            print_text(c.out(), texts::sensor_states_text(d, 12, kEn));
            c.field("sensors",
                    decoded(d, 12, [&](Lang l) { return texts::sensor_states_text(d, 12, l); }));
        } else
            ++failures;
    }
    if (all || what == "voltage") {
        std::fill(std::begin(d), std::end(d), 0);
        if (query("sensor voltages", Vemo_CheckSensorVoltage, d) == 0) {
            c.out() << "sensor voltages:\n";
            Value::List volts;
            for (std::size_t i = 0; i < 10; ++i) {
                const double v = texts::sensor_volts(d, i);
                c.printf("  %-20s %5.2f V%s\n", texts::voltage_sensor_name(i), v,
                         v > 5.00 ? "   ABNORMAL (above 5.00 V)" : "");
                volts.push_back(Value::Object{{"sensor", texts::voltage_sensor_name(i)},
                                              {"volts", std::round(v * 1000) / 1000},
                                              {"abnormal", v > 5.00}});
            }
            c.field("voltages", Value::Object{{"bytes", hex(d, 20, "")}, {"sensors", volts}});
        } else
            ++failures;
    }
    if (all || what == "entry") {
        std::fill(std::begin(d), std::end(d), 0);
        if (query("entry state", Vemo_CheckCardEntry, d) == 0) {
            c.out() << "entry:\n";
            print_text(c.out(), texts::entry_state_text(d[0], kEn));
            c.field("entry",
                    decoded(d, 1, [&](Lang l) { return texts::entry_state_text(d[0], l); }));
        } else
            ++failures;
    }
    if (all || what == "id") {
        std::fill(std::begin(d), std::end(d), 0);
        if (query("machine ID", Vemo_GetMachineID, d) == 0) {
            c.out() << texts::machine_id_text(d, kEn) << "\n";
            c.field("machine_id", hex(d, 7, ""));
        } else
            ++failures;
    }
    if (all || what == "count") {
        std::fill(std::begin(d), std::end(d), 0);
        if (query("retrieved count", Vemo_RecyclingCount, d) == 0) {
            c.out() << "cards retrieved since the last clear: " << unsigned{d[0]} << "\n";
            c.field("retrieved_count", d[0]);
        } else
            ++failures;
    }
    return failures ? 1 : 0;
}

int recycle_count(Context& c, const Args& a) {
    need_args(a, 0, 0, "recycle-count");
    unsigned char d[32] = {};
    if (c.call("retrieved count", [&](char* r) {
            return Vemo_RecyclingCount(c.handle, c.use_addr, c.mac_addr, d, r);
        }))
        return 1;
    c.out() << unsigned{d[0]} << "\n";
    c.field("retrieved_count", d[0]);
    return 0;
}

int recycle_clear(Context& c, const Args& a) {
    need_args(a, 0, 0, "recycle-clear");
    return c.step("clear retrieved count", Vemo_RecyclingClear, "retrieved count cleared");
}

int eot(Context& c, const Args& a) {
    need_args(a, 0, 0, "eot");
    return c.step("eot", Vemo_Eot, "eot: the unit answered");
}

int baud(Context& c, const Args& a) {
    need_args(a, 1, 1, "baud 9600|19200|38400");
    const std::vector<std::pair<std::string, char>> speeds = {
        {"9600", '3'}, {"19200", '4'}, {"38400", '5'}};
    const unsigned char code = selector(a[0], "345", speeds);
    static const unsigned kSpeed[] = {9600, 19200, 38400};
    if (c.call("set unit speed", [&](char* r) {
            return Vemo_SetCommBaud(c.handle, c.use_addr, c.mac_addr, code, r);
        }))
        return 1;
    const unsigned now = kSpeed[code - '3'];
    // The unit now listens at the new speed; so must we for any command that follows.
    if (!c.reopen(now)) {
        c.error("cannot reopen " + c.port + " at " + std::to_string(now) + " bit/s");
        return 3;
    }
    c.out() << "the unit now runs at " << now << " bit/s\n";
    c.field("baud", now);
    return 0;
}

// Enables entry and waits for the card to arrive at its stop.
int feed(Context& c, const Args& a) {
    need_args(a, 0, 2, "feed [MODE] [SECONDS]");
    const unsigned char mode = a.empty() ? '1' : selector(a[0], "12345678");
    const long seconds = a.size() > 1 ? number(a[1], 1, 3600) : 30;
    if (c.call("enable entry",
               [&](char* r) { return Vemo_EnterCard(c.handle, c.use_addr, c.mac_addr, mode, r); }))
        return 1;
    c.out() << "insert a card at the gate...\n" << std::flush;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    unsigned char d[32];
    while (std::chrono::steady_clock::now() < deadline) {
        std::fill(std::begin(d), std::end(d), 0);
        if (c.call("entry state", [&](char* r) {
                return Vemo_CheckCardEntry(c.handle, c.use_addr, c.mac_addr, d, r);
            }))
            return 1;
        if (d[0] == 0x30) {  // entry closed again: the unit took a card
            std::fill(std::begin(d), std::end(d), 0);
            if (c.call("card position", [&](char* r) {
                    return Vemo_CheckCardPosition(c.handle, c.use_addr, c.mac_addr, d, r);
                }))
                return 1;
            show_position(c, d, "card taken in:");
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    c.error("feed: no card came within " + std::to_string(seconds) + " s");
    return 1;
}

int sim_control(Context& c, const Args& a) {
    if (!c.sim) throw UsageError{"only with --sim (the embedded unit)"};
    c.checked();
    std::string line;
    for (const auto& w : a)
        line += (line.empty() ? "" : " ") + w;
    const std::string answer = c.sim->control(line);
    const bool refused = answer.rfind("error", 0) == 0;
    c.out() << answer << "\n";
    c.field("answer", answer);
    if (refused) c.reason("sim: " + answer);
    return refused ? 1 : 0;
}

int tour(Context& c, const Args& a) {
    need_args(a, 0, 0, "tour");
    auto step = [&c](const char* title) { c.section(title); };
    step("probe: which speed does the unit answer at?");
    if (probe(c, {})) return 1;
    step("version");
    if (version(c, {})) return 1;
    step("feed a card to the magnetic read position");
    if (feed(c, {"1", "10"})) return 1;
    step("where is the card, and what do the sensors see?");
    if (status(c, {"position"}) || status(c, {"sensors"}) || status(c, {"voltage"})) return 1;
    step("the stripe, read as the card passed the head");
    if (run_command(c, "mag", {"read"})) return 1;
    step("the chip at the IC-card position");
    if (simple(c, "move to the IC-card position", Vemo_MoveCard, '1')) return 1;
    if (run_command(c, "ic", {"activate"}) || run_command(c, "card-number", {})) return 1;
    step("eject the card to the gate");
    if (reset(c, {"eject"})) return 1;
    return status(c, {"position"});
}

CommandRegistrar registrar({
    {"probe", "[--addr-mode]", "find the unit's speed (and device number) with the presence probe",
     probe},
    {"version", "", "library, reader and dispenser versions (the resets move the card)", version},
    {"reset", "[eject|retrieve|magnetic|ic|stay|0..4]",
     "reset the unit (default 2: card to the magnetic position)", reset},
    {"enter", "MODE", "card entry mode 0..8 (0 disables)",
     [](Context& c, const Args& a) {
         need_args(a, 1, 1, "enter MODE");
         return simple(c, "enter", Vemo_EnterCard, selector(a[0], "012345678"));
     }},
    {"move", "magnetic|ic|hold|gate|retrieve|card-box|CODE", "move the card",
     [](Context& c, const Args& a) {
         need_args(a, 1, 1, "move TARGET");
         const unsigned char pm = a[0].size() == 1 ? static_cast<unsigned char>(a[0][0])
                                                   : selector(a[0], "", kMoveNames);
         return simple(c, "move", Vemo_MoveCard, pm);
     }},
    {"stop-pos", "front|front-clip|rf|ic|retain|0..5", "where entered cards stop",
     [](Context& c, const Args& a) {
         need_args(a, 1, 1, "stop-pos POSITION");
         return simple(c, "stop position", Vemo_setStopPos, selector(a[0], "012345", kStopNames));
     }},
    {"baud", "9600|19200|38400", "change the unit's line speed and follow it", baud},
    {"eot", "", "end-of-transmission exchange", eot},
    {"status", "[position|sensors|voltage|entry|id|count]", "status queries, decoded", status},
    {"recycle-count", "", "cards moved into the retrieve box since the last clear", recycle_count},
    {"recycle-clear", "", "set that count to zero", recycle_clear},
    {"feed", "[MODE] [SECONDS]", "enable entry (default 1) and wait for the card", feed},
    {"sim", "CONTROL...", "a control line for the embedded unit (with --sim)", sim_control},
    {"tour", "", "probe, version, feed a card, status, its stripe and chip, eject", tour},
});

}  // namespace
}  // namespace vemo::cli
