// Records the fuzz targets' seed corpora from the virtual unit and its card fixtures: the host's
// frames, the unit's replies to every export the exports target reaches (for each fixture card)
// and the payment cards' answers to the engine's flows.  Run it once after the fixtures or the
// input layouts change:  fuzz_record_seeds fuzz/corpus
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/api.h"
#include "export_calls.h"
#include "fincard/api.h"
#include "sim/core/simulator.h"

namespace {

using vemo::test::Bytes;
using u8 = unsigned char;
namespace fs = std::filesystem;

fs::path g_out;
std::set<std::string> g_written;

void write_seed(const std::string& target, const Bytes& bytes) {
    const std::string key = target + std::string(bytes.begin(), bytes.end());
    if (!g_written.insert(key).second) return;
    fs::create_directories(g_out / target);
    char name[32];
    std::snprintf(name, sizeof name, "seed-%04zu", g_written.size());
    std::ofstream(g_out / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The "RX: " lines of a communication record, as bytes.
std::vector<Bytes> received_lines(const char* record) {
    std::vector<Bytes> out;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("RX: ", 0) != 0) continue;
        Bytes b;
        std::istringstream hex(line.substr(4));
        for (std::string h; hex >> h;)
            b.push_back(static_cast<u8>(std::stoul(h, nullptr, 16)));
        out.push_back(b);
    }
    return out;
}

// A reply frame (STX LENH LENL status Cm Pm data ETX BCC) in the exports target's answer code.
void encode_reply(const Bytes& f, Bytes& out) {
    const std::size_t n = f.size() - 8;
    u8 c = f[3] == 'N' ? 1 : 0;
    if (f[3] != 'P' && f[3] != 'N') c |= 0x06;
    if (n > 255) c |= 0x20;
    out.push_back(c);
    if (c & 0x06) out.push_back(f[3]);
    if (n > 255) {
        out.push_back(static_cast<u8>(n >> 2));
        out.push_back(static_cast<u8>(n & 3));
    } else {
        out.push_back(static_cast<u8>(n));
    }
    out.insert(out.end(), f.begin() + 6, f.end() - 2);
}

struct Bench {
    std::unique_ptr<vemo::sim::Simulator> sim = std::make_unique<vemo::sim::Simulator>();
    VemoHandle handle = Vemo_CommOpenWithBaud(sim->port().c_str(), 9600);
    ~Bench() { Vemo_CommClose(handle); }

    // A new card of `id` at the IC-card position, nothing else in the channel.
    void card_at_ic(const std::string& id) {
        sim->control("box empty");
        sim->control("box add " + id);
        sim->with_unit([](vemo::sim::Unit& u) {
            if (u.card_in_channel()) u.retrieve_card();
            return u.move_card(vemo::sim::Pos::IC);
        });
        sim->clear_received();
    }
};

void record_exports(Bench& b, const std::vector<std::string>& ids) {
    const auto& calls = vemo::test::export_calls();
    auto record = std::make_unique<char[]>(VEMO_RECORD_MAX);
    for (const std::string& id : ids) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            b.card_at_ic(id);
            // The memory card's own reset first, as a host does (all six: only its own works).
            for (unsigned char family = 0; family < 6; ++family) {
                vemo::test::FuzzInput reset(&family, 1);
                calls[vemo::test::kMemoryCardReset](b.handle, reset, nullptr);
            }
            const Bytes args(vemo::test::kExportArgBytes, 0x01);
            vemo::test::FuzzInput in(args.data(), args.size());
            std::memset(record.get(), 0, VEMO_RECORD_MAX);
            calls[i](b.handle, in, record.get());
            // The seed: the export, a record, the arguments, then ACK and the reply per command.
            Bytes seed{static_cast<u8>(i), 0};
            seed.insert(seed.end(), args.begin(), args.end());
            bool positive = false;
            for (const Bytes& rx : received_lines(record.get())) {
                if (rx.size() == 1 && rx[0] == 0x06)
                    seed.push_back(0);
                else if (rx.size() >= 8 && rx[0] == 0x02) {
                    encode_reply(rx, seed);
                    positive = positive || rx[3] == 'P';
                    Bytes reply_path{0, 0x01, 0x2B, 1, 0x06};  // plain command rules, 300 bytes
                    reply_path.insert(reply_path.end(), rx.begin(), rx.end());
                    write_seed("reply_path", reply_path);
                }
            }
            if (seed.size() > 2 + args.size()) write_seed("exports", seed);
            // The host's frames for the unit's reader, with the same card in the channel.
            const auto frames = b.sim->frames();
            const auto all = b.sim->cards().ids();
            const auto at = std::find(all.begin(), all.end(), id) - all.begin();
            Bytes host{static_cast<u8>(at), 3, 0};
            for (const Bytes& f : frames)
                host.insert(host.end(), f.begin(), f.end());
            if (!frames.empty() && positive) write_seed("sim_frames", host);
        }
    }
}

// The engine's flows on the payment cards, through the driver's APDU exchange; every answer the
// card gives is kept for the seed.
Bench* g_bench = nullptr;
Bytes g_answers;
std::vector<Bytes> g_responses;

void put_answer(const u8* a, int n) {
    if (n > 127) {
        g_answers.push_back(static_cast<u8>(0x80 | (n >> 8)));
        g_answers.push_back(static_cast<u8>(n));
    } else {
        g_answers.push_back(static_cast<u8>(n));
    }
    g_answers.insert(g_answers.end(), a, a + n);
}

int FINCARD_STDCALL power_on(unsigned char* atr, int* atr_len) {
    u8 type = 0, len = 0;
    const int rc = Vemo_CpuCardActivate(g_bench->handle, 0, 0, &type, atr, &len, nullptr);
    *atr_len = len;
    put_answer(atr, len);
    return rc;
}
int FINCARD_STDCALL power_off() {
    return 0;
}
void FINCARD_STDCALL write_log(const char*, int, const char*) {}
int FINCARD_STDCALL apdu(int, int send_len, const unsigned char* send, unsigned char*,
                         unsigned char* recv, int* recv_len) {
    const int rc = Vemo_CpuT0Apdu(g_bench->handle, 0, 0, send_len, send, recv, recv_len, nullptr);
    put_answer(recv, *recv_len);
    g_responses.emplace_back(recv, recv + *recv_len);
    return rc;
}

void record_flows(Bench& b, const std::vector<std::string>& ids) {
    g_bench = &b;
    pboc_setcallback("pboc_poweron", reinterpret_cast<void*>(&power_on));
    pboc_setcallback("pboc_poweroff", reinterpret_cast<void*>(&power_off));
    pboc_setcallback("pboc_apdu", reinterpret_cast<void*>(&apdu));
    pboc_setcallback("pboc_writelog", reinterpret_cast<void*>(&write_log));
    const u8 amount[6] = {0, 0, 0, 0, 0x01, 0x00};
    for (const std::string& id : ids) {
        for (u8 flow = 0; flow < 7; ++flow) {
            b.card_at_ic(id);
            g_answers.clear();
            u8 no[FINCARD_CARDNO_MAX], f55[FINCARD_FIELD55_MAX], name[FINCARD_NAME_MAX],
                t1[FINCARD_TRACK1_MAX], idn[FINCARD_IDNUMBER_SIZE], six[6], lim[6], one[6],
                pan_seq[1], expiry[3], id_type[1];
            int no_len = 0, f55_len = 0, name_len = 0, t1_len = 0, id_len = 0;
            std::vector<char> log(FINCARD_TRADE_RECORD_MAX);
            switch (flow) {
                case 0:
                    pboc_readiccardNum(&no_len, no);
                    break;
                case 1:
                    pboc_get55data(0, amount, pan_seq, no, &no_len, f55, &f55_len);
                    break;
                case 2:
                    pboc_genarqc(0, amount, f55, &f55_len);
                    break;
                case 3:
                    pboc_geticinformation(0, amount, name, &name_len, t1, &t1_len, idn, &id_len,
                                          id_type, expiry, pan_seq, no, &no_len, f55, &f55_len, six,
                                          lim, one);
                    break;
                case 4:
                    pboc_electronicbalance(six);
                    break;
                case 5:
                    pboc_gettraderecord(log.data());
                    break;
                default:
                    if (pboc_genarqc(0, amount, f55, &f55_len) == 0)
                        pboc_arqcexeicscript("00", "", f55, &f55_len);
                    break;
            }
            // The flow, type 0, the amount, no issuer data, response code "00", the answers.
            Bytes seed{flow, 0};
            seed.insert(seed.end(), amount, amount + 6);
            seed.insert(seed.end(), {0, '0', '0'});
            seed.insert(seed.end(), g_answers.begin(), g_answers.end());
            write_seed("fincard", seed);
        }
    }
    // Card answers for the data-object readers, looked at for the tags the flows read.
    for (const Bytes& r : g_responses) {
        if (r.size() < 3) continue;
        for (unsigned tag : {0x57u, 0x9F38u, 0x8Cu, 0x9F4Du, 0x70u}) {
            Bytes seed{static_cast<u8>(tag >> 8), static_cast<u8>(tag)};
            seed.insert(seed.end(), r.begin(), r.end() - 2);
            write_seed("tlv", seed);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    {
        Bench bench;
        record_exports(
            bench, {"white-card", "mag-full-t23", "bank-debit", "sle4442", "sle4428", "at88sc102",
                    "at88sc1604", "at88sc1608", "at24c02", "at45db041", "mifare-s50", "mifare-s70",
                    "ultralight", "typea-cpu", "typeb-cpu", "iso15693-tag", "id-card"});
    }
    {
        // A fresh unit: the exports above leave it in states of every kind.
        Bench bench;
        record_flows(bench, {"bank-debit", "bank-credit", "bank-aid-retry"});
    }
    std::printf("%zu seeds written to %s\n", g_written.size(), argv[1]);
    return 0;
}
