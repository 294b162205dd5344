// The unit's PC/SC side end to end: the virtual unit's card reached through a pcscd of the
// test's own and its vpcd reader, by our PC/SC client, by `vemo pcsc`, and by programs nobody
// here wrote (pcsc_scan, opensc-tool); the unit's serial path before and after; and a pcscd that
// hangs (stopped by SIGSTOP), which the client and `vemo` give up on.
#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "card_test_helpers.h"
#include "connection/pcsc_client.h"
#include "private_pcscd.h"
#include "tool_run.h"

namespace vemo::test {
namespace {

using tools::PcscCard;
using tools::PcscClient;

const Bytes kGetChallenge = hex("00 84 00 00 08");
const Bytes kSelectPayment = hex("00 A4 04 00 08 A0 00 00 03 33 01 01 01");

Bytes fixture_atr(const std::string& id) {
    std::ifstream in(std::string(VEMO_FIXTURE_DIR) + "/" + id + ".json");
    const auto file = nlohmann::json::parse(in, nullptr, false);
    return hex(file.value("/contact/atr"_json_pointer, std::string()));
}

// What a shell command printed (stdout and stderr) and its exit status.
ToolRun run_shell(const std::string& command) {
    ToolRun r{-1, {}};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class PcscTest : public CardTest {
  protected:
    void SetUp() override {
        if (pcscd.unavailable()) GTEST_SKIP() << "no pcscd for the PC/SC tests: " << pcscd.error();
        ASSERT_TRUE(pcscd.ok()) << "no pcscd for the PC/SC tests: " << pcscd.error();
        CardTest::SetUp();
        control("vpcd " + pcscd.vpcd_endpoint());
        feed('2', "bank-debit");
    }

    int interface(unsigned char control) {
        return Vemo_PCSCControl(handle, 0, 0, control, record_buffer());
    }
    // A T=0 APDU over the serial line; the unit's negative reply code or -1 on failure.
    int serial_apdu(const Bytes& apdu, Bytes& response) {
        unsigned char buf[300] = {};
        int len = 0;
        const int rc = Vemo_CpuT0Apdu(handle, 0, 0, static_cast<int>(apdu.size()), apdu.data(), buf,
                                      &len, record_buffer());
        response.assign(buf, buf + std::clamp(len, 0, 300));
        return rc;
    }
    int serial_activate() {
        unsigned char type = 0, atr[254] = {}, len = 0;
        return Vemo_CpuCardActivate(handle, 0, 0, &type, atr, &len, record_buffer());
    }

    // Opens the interface and connects to the card as soon as pcsc-lite has it.
    void connect(PcscClient& client, PcscCard& card) {
        ASSERT_EQ(interface('0'), 0);
        const auto e = client.connect(PrivatePcscd::kReader, card, 5000);
        ASSERT_FALSE(e) << tools::describe(*e) << "\n" << pcscd.log();
    }

    PrivatePcscd pcscd;
};

TEST_F(PcscTest, TheOpenInterfacesCardAnswersThroughPcscLiteAsOverTheLine) {
    // The serial answer first, while the unit still has the card.
    Bytes serial_select;
    ASSERT_EQ(serial_activate(), 0);
    ASSERT_EQ(serial_apdu(kSelectPayment, serial_select), 0);
    ASSERT_GE(serial_select.size(), 2u);

    PcscClient client;
    std::vector<std::string> readers;
    ASSERT_FALSE(client.list_readers(readers));
    EXPECT_NE(std::find(readers.begin(), readers.end(), PrivatePcscd::kReader), readers.end());

    PcscCard card;
    connect(client, card);
    EXPECT_EQ(card.atr, fixture_atr("bank-debit"));
    EXPECT_EQ(card.protocol, unsigned(SCARD_PROTOCOL_T0));

    Bytes r;
    ASSERT_FALSE(client.transmit(kGetChallenge, r));
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(Bytes(r.end() - 2, r.end()), hex("90 00"));
    ASSERT_FALSE(client.transmit(kSelectPayment, r));
    EXPECT_EQ(r, serial_select);

    // Meanwhile the unit's own contact commands find the card in use elsewhere.
    Bytes unused;
    EXPECT_EQ(serial_activate(), 0x03);
    EXPECT_EQ(serial_apdu(kGetChallenge, unused), 0x03);

    PcscCard again;
    ASSERT_FALSE(client.reset(again));
    EXPECT_EQ(again.atr, card.atr);
    ASSERT_FALSE(client.transmit(kGetChallenge, r));
    EXPECT_EQ(r.size(), 10u);
    EXPECT_FALSE(client.disconnect());
}

TEST_F(PcscTest, AT1CardIsConnectedInT1) {
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '3', record_buffer()), 0);
    control("take");
    feed('2', "cpu-t1");
    PcscClient client;
    PcscCard card;
    connect(client, card);
    EXPECT_EQ(card.protocol, unsigned(SCARD_PROTOCOL_T1));
    EXPECT_EQ(card.atr, fixture_atr("cpu-t1"));
    Bytes r;
    ASSERT_FALSE(client.transmit(kGetChallenge, r));
    EXPECT_EQ(r.size(), 10u);
}

// The card leaves the PC/SC reader when the interface closes or the card leaves the station;
// a session open on it fails with "card removed", and the serial path works again.
TEST_F(PcscTest, ClosingTheInterfaceOrMovingTheCardRemovesItFromTheReader) {
    const std::pair<const char*, std::function<int()>> ways[] = {
        {"close the interface", [&] { return interface('1'); }},
        {"move the card to the gate",
         [&] { return Vemo_MoveCard(handle, 0, 0, '3', record_buffer()); }},
    };
    for (const auto& [what, take_away] : ways) {
        SCOPED_TRACE(what);
        PcscClient client;
        PcscCard card;
        connect(client, card);
        ASSERT_EQ(take_away(), 0);
        // pcsc-lite notices at its next poll of the reader; an exchange before that fails as
        // the card no longer answers.
        std::optional<tools::PcscError> e;
        Bytes r;
        for (int i = 0; i < 100; ++i) {
            e = client.transmit(kGetChallenge, r);
            if (e && e->code != SCARD_E_NOT_TRANSACTED) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(e) << "the card is still in the reader";
        EXPECT_EQ(e->code, SCARD_W_REMOVED_CARD) << tools::describe(*e);
        EXPECT_NE(tools::describe(*e).find("removed"), std::string::npos) << tools::describe(*e);
        EXPECT_FALSE(client.disconnect());
        const auto gone = client.connect(PrivatePcscd::kReader, card);
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->code, SCARD_E_NO_SMARTCARD);
        EXPECT_EQ(gone->hint, texts::PcscHint::NoCard);

        if (std::string(what) == "move the card to the gate") {
            ASSERT_EQ(interface('1'), 0);
            ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '1', record_buffer()), 0);
        }
        ASSERT_EQ(serial_activate(), 0);
        Bytes response;
        ASSERT_EQ(serial_apdu(kGetChallenge, response), 0);
        EXPECT_EQ(response.size(), 10u);
    }
}

TEST_F(PcscTest, StandardPcscToolsReadTheCard) {
    ASSERT_EQ(interface('0'), 0);
    PcscClient client;
    PcscCard card;
    ASSERT_FALSE(client.connect(PrivatePcscd::kReader, card, 5000));
    ASSERT_FALSE(client.disconnect());

    const ToolRun scan = run_shell("timeout 10 pcsc_scan -n -t 1");
    EXPECT_NE(scan.out.find(PrivatePcscd::kReader), std::string::npos) << scan.out;
    EXPECT_NE(scan.out.find("Card inserted"), std::string::npos) << scan.out;
    EXPECT_NE(scan.out.find("ATR: 3B 69 00 00 80 57 56 45 4D 4F 44 42 01"), std::string::npos)
        << scan.out;

    const ToolRun opensc = run_shell("timeout 10 opensc-tool --reader 0 --send-apdu 0084000008");
    ASSERT_EQ(opensc.status, 0) << opensc.out;
    const std::string received = "Received (SW1=0x90, SW2=0x00):\n";
    const auto at = opensc.out.find(received);
    ASSERT_NE(at, std::string::npos) << opensc.out;
    // The eight bytes on the line after, in hexadecimal then as characters.
    const auto from = at + received.size();
    const std::string line = opensc.out.substr(from, opensc.out.find('\n', from) - from);
    EXPECT_EQ(hex(line.substr(0, 24)).size(), 8u) << line;
}

TEST_F(PcscTest, CommandLineListsReadsAndSendsWithTheUnitsOwnInterfaceSteps) {
    const ToolRun list = run_tool("pcsc list");
    EXPECT_EQ(list.status, 0) << list.out;
    EXPECT_NE(list.out.find(std::string("0: ") + PrivatePcscd::kReader), std::string::npos)
        << list.out;

    // The embedded unit: its card to the station, the interface open, then the host's reader.
    const ToolRun run = run_tool("--sim --sim-vpcd " + pcscd.vpcd_endpoint() +
                                 " sim box empty then sim box add bank-debit then move ic then "
                                 "pcsc open then pcsc atr 0 then pcsc apdu '" +
                                 std::string(PrivatePcscd::kReader) + "' 0084000008 " +
                                 "00A4040008A000000333010101");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(count(run.out, "ATR (13 bytes): 3B 69 00 00 80 57 56 45 4D 4F 44 42 01"), 2u)
        << run.out;
    EXPECT_EQ(count(run.out, "protocol T=0"), 2u) << run.out;
    EXPECT_EQ(count(run.out, "SW 90 00"), 2u) << run.out;
    EXPECT_NE(run.out.find("response (10 bytes)"), std::string::npos) << run.out;

    // Failures: the PC/SC code, pcsc-lite's text and the hint.
    const ToolRun empty = run_tool("pcsc atr 1");  // vpcd's second slot never holds a card
    EXPECT_EQ(empty.status, 1) << empty.out;
    EXPECT_NE(empty.out.find("SCardConnect: 0x8010000C"), std::string::npos) << empty.out;
    EXPECT_NE(empty.out.find("No card in the reader"), std::string::npos) << empty.out;
    const ToolRun unknown = run_tool("pcsc atr 'No Such Reader'");
    EXPECT_EQ(unknown.status, 1) << unknown.out;
    EXPECT_NE(unknown.out.find("no reader 'No Such Reader'"), std::string::npos) << unknown.out;
    // Refused before anything is sent: odd hex, and commands shorter than CLA INS P1 P2 (one
    // byte would reach the virtual unit's reader as a control code).
    for (const char* apdu : {"12345", "00", "0084", "008400"}) {
        const ToolRun refused = run_tool(std::string("pcsc apdu 0 0084000008 ") + apdu);
        EXPECT_EQ(refused.status, 2) << apdu << "\n" << refused.out;
        EXPECT_EQ(refused.out.find("ATR"), std::string::npos) << refused.out;
    }
    EXPECT_NE(run_tool("pcsc apdu 0 0084").out.find("an APDU has at least 4 bytes"),
              std::string::npos);

    if (!pcscd.is_private()) GTEST_SKIP() << "the system pcscd is not stopped by a test";
    pcscd.stop();
    const ToolRun down = run_tool("pcsc list");
    EXPECT_EQ(down.status, 1) << down.out;
    EXPECT_NE(down.out.find("SCardEstablishContext: 0x8010001D"), std::string::npos) << down.out;
    EXPECT_NE(down.out.find("pcscd is not running"), std::string::npos) << down.out;
}

// With --json the PC/SC commands give the readers, the card and each exchange as fields, and a
// failing pcsc-lite call its PC/SC code as the result.
TEST_F(PcscTest, CommandLineJsonHasTheReadersTheCardAndEachExchange) {
    // stdout alone: one JSON object per command.
    auto objects = [](const std::string& args, int& status) {
        const ToolRun r =
            run_shell("{ " + std::string(VEMO_TOOL) + " --json " + args + " 2>/dev/null; }");
        status = r.status;
        std::vector<nlohmann::json> out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            out.push_back(nlohmann::json::parse(line, nullptr, false));
        return out;
    };
    int status = -1;
    auto list = objects("pcsc list", status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].value("result", -1), 0) << list[0];
    const auto readers = list[0].value("readers", nlohmann::json::array());
    EXPECT_NE(std::find(readers.begin(), readers.end(), PrivatePcscd::kReader), readers.end())
        << list[0];

    auto run = objects("--sim --sim-vpcd " + pcscd.vpcd_endpoint() +
                           " sim box empty then sim box add bank-debit then move ic then pcsc "
                           "open then pcsc apdu 0 0084000008 00A4040008A000000333010101",
                       status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(run.size(), 5u);
    const nlohmann::json& apdus = run.back();
    EXPECT_EQ(apdus.value("reader", ""), PrivatePcscd::kReader) << apdus;
    EXPECT_EQ(apdus.value("protocol", ""), "T=0") << apdus;
    EXPECT_EQ(apdus.value("atr", ""), "3B690000805756454D4F444201") << apdus;
    const auto exchanges = apdus.value("exchanges", nlohmann::json::array());
    ASSERT_EQ(exchanges.size(), 2u) << apdus;
    EXPECT_EQ(exchanges[0].value("apdu", ""), "0084000008");
    EXPECT_EQ(exchanges[0].value("data", "").size(), 16u) << "eight random bytes";
    for (const auto& e : exchanges)
        EXPECT_EQ(e.value("sw", ""), "9000") << e;

    auto empty = objects("pcsc atr 1", status);  // vpcd's second slot never holds a card
    EXPECT_EQ(status, 1);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].value("result", 0L), 0x8010000CL) << empty[0];
    EXPECT_NE(empty[0]["text"].value("en", "").find("No card in the reader"), std::string::npos)
        << empty[0];
    EXPECT_FALSE(empty[0]["text"].value("zh", "").empty()) << empty[0];
}

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// pcscd stops in the middle of a session: the exchange is given up at its limit, later calls are
// refused at once while the first still waits, nothing waits for it (a client going away
// included), and once pcscd goes on, so does the client.
TEST_F(PcscTest, APcscdThatHangsIsGivenUpAndTheClientGoesOnWhenItAnswersAgain) {
    if (!pcscd.is_private()) GTEST_SKIP() << "the system pcscd is not stopped by a test";
    auto client = std::make_unique<PcscClient>(tools::PcscLimits{300, 300});
    PcscCard card;
    connect(*client, card);
    pcscd.pause();

    Bytes r;
    auto t = Clock::now();
    const auto hung = client->transmit(kGetChallenge, r);
    const long waited = ms_since(t);
    ASSERT_TRUE(hung);
    EXPECT_EQ(hung->hint, texts::PcscHint::NotAnswering);
    EXPECT_EQ(tools::describe(*hung).rfind("SCardTransmit: pcscd does not answer", 0), 0u)
        << tools::describe(*hung);
    EXPECT_NE(tools::describe(*hung).find("stopped or hung"), std::string::npos);
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 2000);
    EXPECT_TRUE(r.empty());

    PcscClient other({300, 300});
    std::vector<std::string> readers;
    t = Clock::now();
    const auto refused = other.list_readers(readers);
    EXPECT_LT(ms_since(t), 100) << "refused at once";
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->hint, texts::PcscHint::NotAnswering);
    EXPECT_NE(refused->text.find("an earlier call still waits"), std::string::npos)
        << refused->text;
    t = Clock::now();
    client.reset();
    EXPECT_LT(ms_since(t), 100) << "a client goes without waiting";

    pcscd.resume();
    std::optional<tools::PcscError> e;
    for (int i = 0; i < 100; ++i) {  // until the stuck exchange has returned
        e = other.list_readers(readers);
        if (!e) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(e) << tools::describe(*e);
    EXPECT_NE(std::find(readers.begin(), readers.end(), PrivatePcscd::kReader), readers.end());
    ASSERT_FALSE(other.connect(PrivatePcscd::kReader, card, 5000));
    ASSERT_FALSE(other.transmit(kGetChallenge, r));
    EXPECT_EQ(r.size(), 10u);
}

// `vemo pcsc list` and `pcsc apdu` against a stopped pcscd: "pcscd does not answer" after the
// limit (3 s for the reader list), status 1.
TEST_F(PcscTest, TheCommandLineSaysAPcscdThatHangsDoesNotAnswer) {
    if (!pcscd.is_private()) GTEST_SKIP() << "the system pcscd is not stopped by a test";
    pcscd.pause();
    const auto t = Clock::now();
    auto list = std::async(std::launch::async, [] { return run_tool("pcsc list"); });
    auto apdu = std::async(std::launch::async, [] { return run_tool("pcsc apdu 0 0084000008"); });
    for (const ToolRun& run : {list.get(), apdu.get()}) {
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find("SCardEstablishContext: pcscd does not answer"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("pcscd is stopped or hung"), std::string::npos) << run.out;
    }
    EXPECT_LT(ms_since(t), 6000);
    pcscd.resume();
}

}  // namespace
}  // namespace vemo::test
