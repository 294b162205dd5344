// A virtual unit on a real pseudo-terminal, and the driver's port open on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/api.h"
#include "sim/core/simulator.h"

namespace vemo::test {

using Bytes = std::vector<std::uint8_t>;

// Each test gets a fresh unit and opens the driver's port on it; the port is closed afterwards
// so the next test in the process can open its own.
class SimTest : public ::testing::Test {
  protected:
    void SetUp() override { start({}); }
    void TearDown() override {
        if (handle) Vemo_CommClose(handle);
        handle = nullptr;
    }

    // Replaces the unit with one made from `options` and opens the port at `baud`.
    void start(vemo::sim::Simulator::Options options, unsigned baud = 9600) {
        if (handle) Vemo_CommClose(handle);
        handle = nullptr;
        sim.reset();
        sim = std::make_unique<vemo::sim::Simulator>(std::move(options));
        ASSERT_TRUE(sim->ok()) << sim->error();
        handle = Vemo_CommOpenWithBaud(sim->port().c_str(), baud);
        ASSERT_NE(handle, nullptr);
    }

    // A control line that must be accepted.
    void control(const std::string& line) {
        const std::string answer = sim->control(line);
        ASSERT_EQ(answer.rfind("error", 0), std::string::npos) << line << ": " << answer;
    }

    // Command frames the unit received since the last call.
    std::vector<Bytes> take_frames() {
        auto f = sim->frames();
        sim->clear_received();
        return f;
    }
    // The one frame the unit received since the last call (empty, and a failure, otherwise).
    Bytes only_frame() {
        auto f = take_frames();
        EXPECT_EQ(f.size(), 1u);
        return f.size() == 1 ? f[0] : Bytes{};
    }

    // Saves card `id` (in the channel or a slot) to a file of its own and returns the file's
    // content.
    vemo::sim::json saved(const std::string& id) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        const std::string path = ::testing::TempDir() + "vemo-" + id + "-" + test + ".json";
        control("save " + id + " " + path);
        std::ifstream in(path);
        EXPECT_TRUE(in) << path;
        const vemo::sim::json file = vemo::sim::json::parse(in, nullptr, false);
        EXPECT_FALSE(file.is_discarded()) << path;
        return file;
    }

    std::string rec() const { return std::string(record.data()); }
    char* record_buffer() {
        std::fill(record.begin(), record.end(), '\0');
        return record.data();
    }

    std::unique_ptr<vemo::sim::Simulator> sim;
    VemoHandle handle = nullptr;
    std::vector<char> record = std::vector<char>(VEMO_RECORD_MAX, '\0');
};

// "TX: 02 00 ... \r\n" for `bytes`.
inline std::string record_line(const char* tag, const Bytes& bytes) {
    std::string s = tag;
    char b[4];
    for (auto v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    return s + "\r\n";
}

// Milliseconds taken by `f`.
template <class F>
long elapsed_ms(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count());
}

}  // namespace vemo::test
