// A bank card's number read by the driver through the payment-card engine, against a unit that
// paces every byte at 9600 bit/s: how the time splits into line time, the engine's 50 ms pauses
// after the application records, and the rest (driver, engine, unit, scheduling).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/api.h"
#include "fincard/api.h"
#include "sim/core/simulator.h"

namespace {

constexpr double kBitsPerByte = 10.0;  // start, 8 data, stop
constexpr double kBaud = 9600.0;
constexpr int kRecordPauses = 4;  // the debit card's AFL: SFI 1 records 1-2, SFI 2 and 3 record 1
constexpr double kPauseSeconds = 0.050;

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Bytes on the line in a record: every "XX " of its TX and RX lines.
std::size_t recorded_bytes(const char* record) {
    std::size_t n = 0;
    for (const char* p = record; *p; ++p)
        if (p[0] != ' ' && p[1] != ' ' && p[1] && p[2] == ' ' && (p == record || p[-1] == ' ')) ++n;
    return n;
}

// Callbacks that do what the driver's own do and count the bytes of each exchange's record.
VemoHandle g_handle = nullptr;
std::size_t g_line_bytes = 0;
std::vector<char> g_record(VEMO_RECORD_MAX);

int FINCARD_STDCALL counting_power_on(unsigned char* atr, int* atr_len) {
    unsigned char type = 0, len = 0;
    g_record[0] = '\0';
    const int rc = Vemo_CpuCardActivate(g_handle, 0, 0, &type, atr, &len, g_record.data());
    g_line_bytes += recorded_bytes(g_record.data());
    *atr_len = len;
    return rc;
}

int FINCARD_STDCALL counting_apdu(int, int send_len, const unsigned char* send, unsigned char*,
                                  unsigned char* recv, int* recv_len) {
    g_record[0] = '\0';
    const int rc = Vemo_CpuT0Apdu(g_handle, 0, 0, send_len, send, recv, recv_len, g_record.data());
    g_line_bytes += recorded_bytes(g_record.data());
    return rc;
}

void BM_PacedCardNumberRead9600(benchmark::State& state) {
    vemo::sim::Simulator::Options o;
    o.pace = true;
    vemo::sim::Simulator sim(o);
    VemoHandle h = Vemo_CommOpenWithBaud(sim.port().c_str(), 9600);
    std::vector<char> record(VEMO_RECORD_MAX);
    if (!h || Vemo_EnterCard(h, 0, 0, '2', record.data()) != 0) {
        state.SkipWithError("no unit");
        return;
    }
    sim.control("insert bank-debit");
    unsigned char position[32] = {};
    for (int i = 0; i < 100 && position[0] != 0x33; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Vemo_CheckCardPosition(h, 0, 0, position, record.data());
    }

    // The bytes one read puts on the line, counted once from the records of its exchanges.
    g_handle = h;
    pboc_setcallback("pboc_poweron", reinterpret_cast<void*>(counting_power_on));
    pboc_setcallback("pboc_apdu", reinterpret_cast<void*>(counting_apdu));
    int len = 0;
    unsigned char number[FINCARD_CARDNO_MAX];
    if (pboc_readiccardNum(&len, number) != 0 || len == 0) {
        state.SkipWithError("card-number read failed");
        Vemo_CommClose(h);
        return;
    }
    const double line = g_line_bytes * kBitsPerByte / kBaud;
    const double pauses = kRecordPauses * kPauseSeconds;

    double total = 0;
    for (auto _ : state) {
        const double t0 = now_s();
        const int rc = Vemo_ReadICCardNum(h, 0, 0, &len, number);
        total += now_s() - t0;
        if (rc != 0) state.SkipWithError("card-number read failed");
    }
    const double per_read = total / static_cast<double>(state.iterations());
    const double rest = per_read - line - pauses;
    state.counters["line_bytes"] = static_cast<double>(g_line_bytes);
    state.counters["total_ms"] = per_read * 1e3;
    state.counters["line_ms"] = line * 1e3;
    state.counters["pauses_ms"] = pauses * 1e3;
    state.counters["rest_ms"] = rest * 1e3;
    state.counters["rest_percent"] = 100.0 * rest / per_read;
    Vemo_CommClose(h);
}
BENCHMARK(BM_PacedCardNumberRead9600)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
