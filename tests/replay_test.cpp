// The virtual unit playing a communication record back to the driver: field faults come back
// with their result codes and records, and a host that leaves the record gets the report.
#include <mutex>

#include "sim/replay/record_file.h"
#include "sim/replay/replayer.h"
#include "sim_fixture.h"

namespace vemo::test {
namespace {

namespace replay = vemo::sim::replay;

class ReplayTest : public SimTest {
  protected:
    // The unit's thread, which reports into this fixture, ends before the fixture does.
    void TearDown() override {
        SimTest::TearDown();
        sim.reset();
    }

    // A unit that plays `text` back, with an address when `address` is set.
    void play(const std::string& text, replay::OnMismatch on = replay::OnMismatch::Stop,
              replay::Timing timing = replay::Timing::Immediate,
              std::optional<std::uint8_t> address = {}, unsigned baud = 9600) {
        replay::RecordError error;
        auto record = replay::parse_record(text, error);
        ASSERT_TRUE(record) << error.text() << "\n" << text;
        replay::Settings s;
        s.record = std::make_shared<const replay::Record>(std::move(*record));
        s.name = "field.txt";
        s.timing = timing;
        s.on_mismatch = on;
        s.notify = [this](replay::Settings::Event e, const std::string& what) {
            std::lock_guard lock(m_);
            (e == replay::Settings::Event::Mismatch ? mismatches_ : played_).push_back(what);
        };
        vemo::sim::Simulator::Options o;
        o.unit.address = address;
        o.unit.baud = baud;
        o.replay = std::move(s);
        start(std::move(o), baud);
    }
    // A model unit (with an address when `address` is set), for the record to be made on.
    void model(std::optional<std::uint8_t> address = {}) {
        vemo::sim::Simulator::Options o;
        o.unit.address = address;
        start(std::move(o));
    }
    int reset(char pm, bool addressed = false) {
        std::fill(std::begin(data_), std::end(data_), 0);
        return Vemo_Reset(handle, addressed ? 1 : 0, 2, static_cast<unsigned char>(pm), data_,
                          record_buffer());
    }
    std::vector<std::string> mismatches() {
        std::lock_guard lock(m_);
        return mismatches_;
    }
    std::vector<std::string> played() {
        std::lock_guard lock(m_);
        return played_;
    }

    unsigned char data_[64] = {};

  private:
    std::mutex m_;
    std::vector<std::string> mismatches_, played_;
};

struct FieldFault {
    const char* name;
    const char* control;  // the fault as the model commits it
    bool addressed;
    int code;  // what the driver returns for it
};

class ReplayFieldFault : public ReplayTest, public ::testing::WithParamInterface<FieldFault> {};

// A record made where the unit committed a fault gives the driver the same result and the same
// record again, byte for byte.
TEST_P(ReplayFieldFault, ComesBackWithItsCodeAndRecord) {
    const FieldFault& f = GetParam();
    const std::optional<std::uint8_t> address =
        f.addressed ? std::optional<std::uint8_t>(2) : std::nullopt;
    model(address);
    control(f.control);
    const int field_code = reset('3', f.addressed);
    const std::string field_record = rec();
    const std::string field_data(reinterpret_cast<char*>(data_), sizeof data_);
    ASSERT_EQ(field_code, f.code) << field_record;

    play(field_record, replay::OnMismatch::Stop, replay::Timing::Immediate, address);
    EXPECT_EQ(reset('3', f.addressed), f.code);
    EXPECT_EQ(rec(), field_record);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data_), sizeof data_), field_data);
    EXPECT_TRUE(mismatches().empty()) << mismatches()[0];
    EXPECT_EQ(played().size(), 1u);
    EXPECT_TRUE(sim->replay_played_out());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplayFieldFault,
    ::testing::Values(
        FieldFault{"None", "fault clear", false, 0},
        FieldFault{"Silence", "fault silence", false, VEMO_ERR_ACK_TIMEOUT},
        FieldFault{"Nak", "fault bad-handshake 0x15", false, VEMO_ERR_BAD_HEAD},
        FieldFault{"BadStxWithAddress", "fault bad-stx", true, VEMO_ERR_BAD_HEAD},
        FieldFault{"BadBcc", "fault bad-bcc", false, VEMO_ERR_BAD_BCC},
        FieldFault{"BadEtxAccepted", "fault bad-etx", false, 0},
        FieldFault{"OtherCommand", "fault other-command", false, VEMO_ERR_OTHER_COMMAND},
        FieldFault{"NegativeWithAddress", "fault negative 4", true, 4},
        FieldFault{"OversizeWithAddress", "fault oversize 400", true, VEMO_ERR_BAD_LENGTH},
        FieldFault{"OtherStatus", "fault status 0x51", false, 'V'}),
    [](const ::testing::TestParamInfo<FieldFault>& i) { return std::string(i.param.name); });

TEST_F(ReplayTest, AFrameOffTheRecordIsReportedAndTheReplayStops) {
    ASSERT_EQ(reset('3'), 0);
    const std::string field = rec();
    play(field);
    EXPECT_EQ(reset('2'), VEMO_ERR_ACK_TIMEOUT);  // the unit answers nothing more
    ASSERT_EQ(mismatches().size(), 1u);
    EXPECT_EQ(mismatches()[0],
              "replay: frame 1 differs from line 1 of field.txt\n"
              "  recorded:  02 00 02 30 33 03 00\n"
              "  host sent: 02 00 02 30 32 03 01\n"
              "  first differing byte: 5 (recorded 33, host 32)\n"
              "  the replay stops: the unit answers nothing more");
    EXPECT_EQ(sim->replay_progress(), "0 of 2 frames of field.txt played; stopped at a mismatch");
}

TEST_F(ReplayTest, AfterTheRecordOrAMismatchTheModelCanAnswer) {
    ASSERT_EQ(reset('3'), 0);
    const std::string field = rec();
    play(field, replay::OnMismatch::Model);
    ASSERT_EQ(reset('3'), 0);
    EXPECT_EQ(rec(), field);
    EXPECT_EQ(played(), std::vector<std::string>{"replay: all 2 frames of field.txt played"});
    // A frame more than the record holds: the model answers it, and everything after it.
    ASSERT_EQ(reset('2'), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(data_), "VM3-DSP-V1.06");
    ASSERT_EQ(mismatches().size(), 1u);
    EXPECT_EQ(mismatches()[0],
              "replay: frame 3 goes beyond the end of field.txt, which holds 2 frames of the host\n"
              "  host sent: 02 00 02 30 32 03 01\n"
              "  from here on the unit's own model answers");
    EXPECT_EQ(reset('3'), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(data_), "VM3-RDR-V2.13");
}

TEST_F(ReplayTest, AtTheLineSpeedTheRecordedBytesTakeTheirTime) {
    ASSERT_EQ(reset('3'), 0);
    const std::string field = rec();
    play(field, replay::OnMismatch::Stop, replay::Timing::Line, std::nullopt, 2400);
    // The frame and ENQ in, ACK and the 21-byte reply out: 30 characters of 4.17 ms at least.
    int rc = -1;
    const long ms = elapsed_ms([&] { rc = reset('3'); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(rec(), field);
    EXPECT_GE(ms, 120);
}

}  // namespace
}  // namespace vemo::test
