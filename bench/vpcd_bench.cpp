// One APDU (GET CHALLENGE, eight bytes) to the debit card at the contact station, through the
// unit's serial line (Vemo_CpuT0Apdu, the virtual unit unpaced) and through its PC/SC side (the
// virtual unit's vpcd link, pcscd with the vpcd reader, pcsc-lite): rounds of 50 exchanges each
// way, taking turns in one run, every exchange timed.  The pcscd is the tests' private one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "connection/pcsc_client.h"
#include "driver/api.h"
#include "sim/core/simulator.h"
#include "tests/private_pcscd.h"

namespace {

constexpr int kExchanges = 50;
constexpr int kRounds = 3;
const std::vector<std::uint8_t> kGetChallenge{0x00, 0x84, 0x00, 0x00, 0x08};

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Spread {
    double median, min, max;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void BM_GetChallengeSerialBesidePcsc(benchmark::State& state) {
    vemo::test::PrivatePcscd pcscd;
    if (!pcscd.ok()) {
        state.SkipWithError(pcscd.error().c_str());
        return;
    }
    vemo::sim::Simulator sim;
    sim.control("vpcd " + pcscd.vpcd_endpoint());
    VemoHandle h = Vemo_CommOpenWithBaud(sim.port().c_str(), 9600);
    std::vector<char> record(VEMO_RECORD_MAX);
    if (!h || Vemo_EnterCard(h, 0, 0, '2', record.data()) != 0) {
        state.SkipWithError("no unit");
        return;
    }
    sim.control("insert bank-debit");

    std::vector<double> serial, pcsc;
    bool failed = false;
    for (auto _ : state) {
        for (int round = 0; round < kRounds && !failed; ++round) {
            unsigned char type = 0, atr[64] = {}, atr_len = 0;
            failed = Vemo_CpuCardActivate(h, 0, 0, &type, atr, &atr_len, record.data()) != 0;
            for (int i = 0; i < kExchanges && !failed; ++i) {
                unsigned char response[300];
                int len = 0;
                const auto t = Clock::now();
                failed = Vemo_CpuT0Apdu(h, 0, 0, int(kGetChallenge.size()), kGetChallenge.data(),
                                        response, &len, record.data()) != 0 ||
                         len != 10;
                serial.push_back(ms_since(t));
            }

            failed = failed || Vemo_PCSCControl(h, 0, 0, '0', record.data()) != 0;
            vemo::tools::PcscClient client;
            // pcscd learns only at its next look at the reader that the card of the round
            // before has gone: a session on that one fails at once and is opened again.
            std::vector<std::uint8_t> response;
            bool ready = false;
            for (int attempt = 0; attempt < 20 && !failed && !ready; ++attempt) {
                vemo::tools::PcscCard card;
                ready = !client.connect(vemo::test::PrivatePcscd::kReader, card, 5000) &&
                        !client.transmit(kGetChallenge, response);
                if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            failed = failed || !ready;
            for (int i = 0; i < kExchanges && !failed; ++i) {
                const auto t = Clock::now();
                failed = client.transmit(kGetChallenge, response) || response.size() != 10;
                pcsc.push_back(ms_since(t));
            }
            failed =
                failed || client.disconnect() || Vemo_PCSCControl(h, 0, 0, '1', record.data()) != 0;
        }
    }
    Vemo_CommClose(h);
    if (failed) {
        state.SkipWithError("an exchange failed");
        return;
    }
    const Spread s = spread(serial), p = spread(pcsc);
    state.counters["serial_median_ms"] = s.median;
    state.counters["serial_min_ms"] = s.min;
    state.counters["serial_max_ms"] = s.max;
    state.counters["pcsc_median_ms"] = p.median;
    state.counters["pcsc_min_ms"] = p.min;
    state.counters["pcsc_max_ms"] = p.max;
    state.counters["pcsc_over_serial"] = p.median / s.median;
}
BENCHMARK(BM_GetChallengeSerialBesidePcsc)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
