// The engine's callbacks: registration by name, the trace entries of every exchange, missing
// callbacks, the callbacks' results and the lengths they report.
#include "fincard_card.h"

namespace vemo::test {
namespace {

int rogue_calls = 0;
int FINCARD_STDCALL rogue_apdu(int, int, const unsigned char*, unsigned char*, unsigned char*,
                               int*) {
    ++rogue_calls;
    return 0x55;
}

TEST_F(FincardTest, RegistrationTakesTheFourNamesExactlyAndLogsEveryCall) {
    install_debit_card(card);
    struct Case {
        const char* name;
        void* callback;
        int result;
    } cases[] = {
        {"pboc_apdu", reinterpret_cast<void*>(&card_apdu), 0},
        {"pboc_writelog", reinterpret_cast<void*>(&card_log), 0},
        {"pboc_poweron", reinterpret_cast<void*>(&card_poweron), 0},
        {"pboc_poweroff", reinterpret_cast<void*>(&card_poweroff), 0},
        {"pboc_apdux", reinterpret_cast<void*>(&rogue_apdu), 1},
        {"PBOC_APDU", reinterpret_cast<void*>(&rogue_apdu), 1},
        {"pboc_apd", reinterpret_cast<void*>(&rogue_apdu), 1},
        {"", reinterpret_cast<void*>(&rogue_apdu), 1},
    };
    std::vector<LogEntry> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(pboc_setcallback(c.name, c.callback), c.result) << c.name;
        expected.push_back({"pboc_setcallback", 0,
                            std::string("lpszCallBackName [") + c.name +
                                "], Dll Version = [fincard v201905220944]"});
    }
    EXPECT_EQ(pboc_setcallback(nullptr, reinterpret_cast<void*>(&rogue_apdu)), 1);
    EXPECT_EQ(card.log, expected);

    // The refused names replaced nothing.
    int len = -1;
    unsigned char number[64];
    EXPECT_EQ(pboc_readiccardNum(&len, number), 0);
    EXPECT_EQ(len, 19);
    EXPECT_EQ(rogue_calls, 0);
}

TEST_F(FincardTest, TraceEntriesOfPowerOnAndExchange) {
    card.on("00 A4 04 00 0E", hex("6A 82"));
    int len = 0;
    unsigned char number[64];
    EXPECT_EQ(pboc_readiccardNum(&len, number), 2);
    const std::vector<LogEntry> expected = {
        {"callback_poweron", 0, "Enter callback_poweron"},
        {"callback_poweron", 0,
         "callback_poweron return 0: Recvlen = [16], Recv Atr: [3B6C0000863800001122334455667788]"},
        {"callback_apdu", 0,
         "callback_apdu: sendlen = [19], Send Apdu: [00A404000E315041592E5359532E4444463031]"},
        {"callback_apdu", 0, "callback_apdu return 0: recvlen = [2], Recv Apdu: [6A82]"},
    };
    EXPECT_EQ(card.log, expected);
}

TEST_F(FincardTest, MissingCallbackGivesThreeAndAnErrorEntry) {
    install_debit_card(card);
    int len = 0;
    unsigned char number[64];

    pboc_setcallback("pboc_poweron", nullptr);
    card.log.clear();
    EXPECT_EQ(pboc_readiccardNum(&len, number), 3);
    EXPECT_TRUE(card.calls.empty());
    EXPECT_EQ(card.log,
              (std::vector<LogEntry>{{"callback_poweron", 0, "Enter callback_poweron"},
                                     {"callback_poweron", 2, "callback_poweron = null"}}));

    pboc_setcallback("pboc_poweron", reinterpret_cast<void*>(&card_poweron));
    pboc_setcallback("pboc_apdu", nullptr);
    card.log.clear();
    EXPECT_EQ(pboc_readiccardNum(&len, number), 3);
    EXPECT_EQ(card.calls, std::vector<std::string>{"poweron"});  // power-on succeeded first
    const auto apdu_log = card.log_of("callback_apdu");
    ASSERT_EQ(apdu_log.size(), 2u);
    EXPECT_EQ(apdu_log[0].text.rfind("callback_apdu: sendlen = [19], Send Apdu: [00A40400", 0), 0u);
    EXPECT_EQ(apdu_log[1], (LogEntry{"callback_apdu", 2, "callback_apdu = null"}));

    // Without a log callback the result is the same and nothing is logged.
    pboc_setcallback("pboc_writelog", nullptr);
    card.log.clear();
    EXPECT_EQ(pboc_readiccardNum(&len, number), 3);
    EXPECT_TRUE(card.log.empty());
}

TEST_F(FincardTest, CallbackResultsKeepTheirLowEightBitsAndNeverTurnIntoSuccess) {
    struct Case {
        const char* what;
        int apdu_result;
        int poweron_result;
        int expected;
    } cases[] = {
        {"APDU 0x1FF", 0x1FF, 0, 0xFF}, {"APDU 0x100", 0x100, 0, 0xFF},
        {"APDU 0x105", 0x105, 0, 0x05}, {"APDU -1", -1, 0, 0xFF},
        {"APDU -106", -106, 0, 0x96},   {"power-on 0x200", 0, 0x200, 0xFF},
        {"power-on 7", 0, 7, 7},
    };
    for (const Case& c : cases) {
        card = ScriptedCard{};
        install_debit_card(card);
        card.before("00 A4 04 00 0E", hex("6A 82"), c.apdu_result);
        card.poweron_result = c.poweron_result;
        int len = -1;
        unsigned char number[64];
        EXPECT_EQ(pboc_readiccardNum(&len, number), c.expected) << c.what;
        EXPECT_EQ(len, -1) << c.what;
        const char* source = c.poweron_result ? "callback_poweron" : "callback_apdu";
        const auto entries = card.log_of(source);
        ASSERT_FALSE(entries.empty()) << c.what;
        EXPECT_EQ(entries.back().text.rfind(
                      std::string(source) + " return " + std::to_string(c.expected) + ":", 0),
                  0u)
            << c.what << ": " << entries.back().text;
    }
}

TEST_F(FincardTest, ReportedLengthsStayInsideTheResponseBuffer) {
    struct Case {
        int reported;
        std::size_t hex_digits;
    } cases[] = {{5000, 2048}, {1025, 2048}, {-7, 0}};
    for (const Case& c : cases) {
        card = ScriptedCard{};
        card.before("00 A4 04 00 0E", hex("90 00"), 0, c.reported);
        int len = 0;
        unsigned char number[64];
        // 1024 bytes of filler end in EE EE, not 90 00: the SELECT is refused.
        EXPECT_EQ(pboc_readiccardNum(&len, number), 2) << c.reported;
        const auto entries = card.log_of("callback_apdu");
        ASSERT_EQ(entries.size(), 2u);
        const std::string head =
            "callback_apdu return 0: recvlen = [" + std::to_string(c.reported) + "], Recv Apdu: [";
        ASSERT_EQ(entries[1].text.rfind(head, 0), 0u) << entries[1].text;
        EXPECT_EQ(entries[1].text.size(), head.size() + c.hex_digits + 1) << c.reported;
    }
}

}  // namespace
}  // namespace vemo::test
