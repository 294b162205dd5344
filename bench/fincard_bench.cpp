// The payment-card engine alone: a card-number read against an in-process card that answers at
// once, split into the 50 ms pauses after the application records and the engine's own time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "fincard/api.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Answer {
    Bytes prefix;
    Bytes response;
};

// A debit card: directory, application with PDOL, processing options with `records` records of
// SFI 2, each about 100 bytes.
std::vector<Answer> card_answers(int records) {
    const Bytes record = {0x70, 0x62, 0x57, 0x13, 0x62, 0x22, 0x58, 0x01, 0x23, 0x45, 0x67,
                          0x89, 0x01, 0x2D, 0x25, 0x12, 0x22, 0x01, 0x00, 0x00, 0x00, 0x00,
                          0x0F, 0x5F, 0x20, 0x09, 'Z',  'H',  'A',  'N',  'G',  '/',  'S',
                          'A',  'N',  0x5F, 0x24, 0x03, 0x25, 0x12, 0x31, 0x9F, 0x1F, 0x38};
    Bytes full = record;
    full.resize(2 + 0x62, '0');
    full.insert(full.end(), {0x90, 0x00});
    return {
        {{0x00, 0xA4, 0x04, 0x00, 0x0E},
         {0x6F, 0x1A, 0x84, 0x0E, '1',  'P',  'A',  'Y',  '.',  'S',  'Y',  'S', '.', 'D',  'D',
          'F',  '0',  '1',  0xA5, 0x08, 0x88, 0x01, 0x01, 0x5F, 0x2D, 0x02, 'z', 'h', 0x90, 0x00}},
        {{0x00, 0xB2, 0x01, 0x0C},
         {0x70, 0x0F, 0x61, 0x0D, 0x4F, 0x08, 0xA0, 0x00, 0x00, 0x03, 0x33, 0x01, 0x01, 0x01, 0x87,
          0x01, 0x01, 0x90, 0x00}},
        {{0x00, 0xA4, 0x04, 0x00, 0x08},
         {0x6F, 0x1A, 0x84, 0x08, 0xA0, 0x00, 0x00, 0x03, 0x33, 0x01,
          0x01, 0x01, 0xA5, 0x0E, 0x9F, 0x38, 0x0B, 0x9F, 0x66, 0x04,
          0x9F, 0x02, 0x06, 0x9F, 0x37, 0x04, 0x9A, 0x03, 0x90, 0x00}},
        {{0x80, 0xA8},
         {0x80, 0x06, 0x7C, 0x00, 0x10, 0x01, static_cast<unsigned char>(records), 0x00, 0x90,
          0x00}},
        {{0x00, 0xB2}, full},
        {{0x80, 0xCA, 0x9F, 0x36}, {0x9F, 0x36, 0x02, 0x00, 0x05, 0x90, 0x00}},
    };
}

std::vector<Answer>* answers = nullptr;

int FINCARD_STDCALL apdu(int, int send_len, const unsigned char* send, unsigned char*,
                         unsigned char* recv, int* recv_len) {
    for (const Answer& a : *answers) {
        if (a.prefix.size() > static_cast<std::size_t>(send_len) ||
            std::memcmp(a.prefix.data(), send, a.prefix.size()) != 0)
            continue;
        std::memcpy(recv, a.response.data(), a.response.size());
        *recv_len = static_cast<int>(a.response.size());
        return 0;
    }
    recv[0] = 0x6D;
    recv[1] = 0x00;
    *recv_len = 2;
    return 0;
}

int FINCARD_STDCALL poweron(unsigned char* atr, int* atr_len) {
    const unsigned char a[] = {0x3B, 0x6C, 0x00, 0x00, 0x86, 0x38};
    std::memcpy(atr, a, sizeof a);
    *atr_len = sizeof a;
    return 0;
}

void FINCARD_STDCALL writelog(const char*, int, const char*) {}

// Arg 0: records in the AFL; arg 1: with a log callback (the trace of every exchange).
void BM_CardNumberReadInProcess(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    std::vector<Answer> a = card_answers(records);
    answers = &a;
    pboc_setcallback("pboc_apdu", reinterpret_cast<void*>(&apdu));
    pboc_setcallback("pboc_poweron", reinterpret_cast<void*>(&poweron));
    pboc_setcallback("pboc_writelog",
                     state.range(1) ? reinterpret_cast<void*>(&writelog) : nullptr);
    double total_ms = 0;
    std::int64_t reads = 0;
    for (auto _ : state) {
        unsigned char number[64];
        int len = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = pboc_readiccardNum(&len, number);
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        ++reads;
        if (rc != 0 || len != 19) state.SkipWithError("card number not read");
    }
    const double per_read = total_ms / static_cast<double>(reads);
    const double pauses = 50.0 * records;
    state.counters["read_ms"] = per_read;
    state.counters["pauses_ms"] = pauses;
    state.counters["rest_ms"] = per_read - pauses;
    state.counters["rest_pct"] = 100.0 * (per_read - pauses) / per_read;
    answers = nullptr;
}
BENCHMARK(BM_CardNumberReadInProcess)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
