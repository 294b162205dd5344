// The shared decoders of card-application data.
#include <gtest/gtest.h>

#include "card_test_helpers.h"
#include "texts/card_text.h"
#include "texts/emv_text.h"

namespace vemo::test {
namespace {

using namespace vemo::texts;

TEST(EmvText, TrackTwoAmountsAndNames) {
    const Bytes t2 = hex("62 22 58 01 23 45 67 89 01 7D 30 12 22 01 23 45 67 89");
    auto t = decode_track2(t2.data(), t2.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pan, "6222580123456789017");
    EXPECT_EQ(t->expiry, "3012");
    EXPECT_EQ(t->service_code, "220");
    const Bytes no_separator = hex("62 22 58 01 23 45");
    EXPECT_FALSE(decode_track2(no_separator.data(), no_separator.size()));
    const Bytes short_after = hex("62 58 D2 8F");  // an expiry cut short
    t = decode_track2(short_after.data(), short_after.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pan, "6258");
    EXPECT_EQ(t->expiry, "");

    for (const auto& [bcd, text] :
         std::vector<std::pair<const char*, const char*>>{{"00 00 00 00 01 00", "1.00"},
                                                          {"00 00 00 00 00 05", "0.05"},
                                                          {"99 99 99 99 99 99", "9999999999.99"},
                                                          {"00 00 00 12 34 56", "1234.56"}})
        EXPECT_EQ(amount_text(hex(bcd).data()), text);
    // The same amounts as the transaction log writes them, digit by digit.
    for (const auto& [digits, text] :
         std::vector<std::pair<std::string, const char*>>{{"000000000100", "1.00"},
                                                          {"000000000005", "0.05"},
                                                          {"999999999999", "9999999999.99"},
                                                          {"000000123456", "1234.56"},
                                                          {"000000000000", "0.00"},
                                                          {"100000000000", "1000000000.00"}})
        EXPECT_EQ(amount_text(digits), text);

    EXPECT_EQ(emv_tag_name(0x9F26, Lang::Chinese), "应用密文");
    EXPECT_EQ(emv_tag_name(0x9F99, Lang::English), "");
    // The objects of the engine's flows that the views name too.
    for (unsigned tag : {0x71u, 0x72u, 0x86u, 0x9F18u, 0x83u, 0x89u, 0x9F41u, 0x5F50u, 0x9F7Au})
        EXPECT_FALSE(emv_tag_name(tag, Lang::English).empty() ||
                     emv_tag_name(tag, Lang::Chinese).empty())
            << std::hex << tag;
    EXPECT_EQ(emv_tag_name(0x86, Lang::English), "Issuer Script Command");
}

TEST(EmvText, BankCardNumberIsEveryDigitBeforeTheSeparator) {
    struct Case {
        const char* track2;  // as the read gives it, its length in bytes
        const char* text;
    } cases[] = {
        // 19 digits in 18 bytes: nine bytes in pairs, then the odd digit.
        {"62 22 58 01 23 45 67 89 01 7D 30 12 22 01 23 45 67 89", "6222 5801 2345 6789 017"},
        // 16 digits in 16 bytes: the blank after every second byte, the last one too.
        {"62 58 09 12 34 56 78 94 D2 81 22 01 00 00 00 0F", "6258 0912 3456 7894 "},
        // 19 digits padded to 19 bytes with F.
        {"62 22 58 01 23 45 67 89 01 2D 30 12 22 01 23 45 67 89 0F", "6222 5801 2345 6789 012"},
        {"62 58 D2 8F", "6258 "},  // the separator in a high nibble
        {"D1 23", ""},
        {"", ""},
        // No separator: the data whole, nothing dropped.
        {"62 22 58 01 23 45 6F", "6222 5801 2345 6F"},
    };
    for (const Case& c : cases) {
        const Bytes t2 = hex(c.track2);
        EXPECT_EQ(bank_card_number_text(t2.data(), t2.size()), c.text) << c.track2;
    }
}

TEST(EmvText, TransactionLogText) {
    const std::string entry =
        "P012000000001234Q012000000000000R0040156S006250314T00200U006101530V0040156"
        "W020VEMO TEST SHOP      X00500019";
    ASSERT_EQ(entry.size(), 107u);
    auto log = parse_trade_record("02107" + entry + entry);
    ASSERT_TRUE(log);
    ASSERT_EQ(log->size(), 2u);
    EXPECT_EQ((*log)[0].amount, "000000001234");
    EXPECT_EQ((*log)[0].date, "250314");
    EXPECT_EQ((*log)[0].time, "101530");
    EXPECT_EQ((*log)[0].merchant, "VEMO TEST SHOP      ");
    EXPECT_EQ((*log)[0].atc, 19u);
    EXPECT_TRUE(parse_trade_record("00107"));
    EXPECT_FALSE(parse_trade_record("01107" + entry.substr(0, 100))) << "an entry cut short";
    EXPECT_FALSE(parse_trade_record("01107" + entry + "X")) << "more than the count says";
    std::string wrong = entry;
    wrong[16] = 'R';
    EXPECT_FALSE(parse_trade_record("01107" + wrong));
    EXPECT_FALSE(parse_trade_record(""));
}

TEST(EmvText, SocialSecurityCodes) {
    EXPECT_EQ(gender_word('1', Lang::English), "Man");
    EXPECT_EQ(gender_word('2', Lang::Chinese), "女性");
    EXPECT_EQ(gender_word('3', Lang::English), "") << "nothing for other codes";
    EXPECT_EQ(page_nation_word(0x30, Lang::English), "Tus village");
    EXPECT_EQ(page_nation_word(0x02, Lang::English), "");
    EXPECT_EQ(nation_name(0x01, Lang::Chinese), "汉族");
    EXPECT_EQ(nation_name(0x30, Lang::Chinese), "土族");
    EXPECT_EQ(nation_name(0x56, Lang::English), "Jino");
    EXPECT_EQ(nation_name(0x57, Lang::English), "");
    EXPECT_EQ(nation_name(0x1A, Lang::English), "") << "not BCD";
    EXPECT_EQ(id_type_text(2, Lang::English), "Passport");
    EXPECT_EQ(id_type_text(6, Lang::English), "");
}

}  // namespace
}  // namespace vemo::test
