// The command line's card-application commands against the embedded virtual unit, whose
// operator holds the dual-interface debit card first.
#include "sim_fixture.h"
#include "tool_run.h"

namespace vemo::test {
namespace {

TEST(EmvTool, CardNumberFeedsTheCardItselfOrTakesTheOneFed) {
    ToolRun r = run_tool("--sim card-number");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("no card in the channel: feeding one"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("card number: 6222580123456789017\nexpiry: 2030-12\n"), std::string::npos)
        << r.out;
    r = run_tool("--sim feed 2 then card-number --rf");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("no card in the channel"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("card number: 6222580123456789017\n"), std::string::npos) << r.out;
    // A 16-digit number.
    r = run_tool("--sim sim operator clear then sim operator hand bank-credit then card-number");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("card number: 6258091234567894\nexpiry: 2028-12\nservice code: 201\n"),
              std::string::npos)
        << r.out;
}

TEST(EmvTool, ArqcFieldDecodedLineByLine) {
    for (const char* args : {"--sim emv arqc 1.00", "--sim emv arqc 1.00 --rf"}) {
        const ToolRun r = run_tool(args);
        ASSERT_EQ(r.status, 0) << args << "\n" << r.out;
        EXPECT_NE(r.out.find("field 55 (108 bytes): 9F2608"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  9F27  Cryptogram Information Data               1  80\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("  9F02  Amount, Authorised                        6  00 00 00 00 "
                             "01 00\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(count(r.out, "\n  9F"), 10u) << "fifteen items, ten with two-byte tags";
    }
    const ToolRun bad = run_tool("--sim emv arqc 1.234");
    EXPECT_EQ(bad.status, 2) << bad.out;
}

TEST(EmvTool, CardholderDataAndLog) {
    const ToolRun r = run_tool("--sim emv info then emv log");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("cardholder name: ZHANG/SAN\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cardholder ID: 310101199001011234 (ID card)\n"), std::string::npos);
    EXPECT_NE(r.out.find("electronic cash: balance 123.45, balance limit 1000.00, "
                         "single-transaction limit 500.00\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("transaction log: 2 entries, newest first\n"
                         "   1  2025-03-14 10:15:30  amount 20.00  other 0.00  type 00  currency "
                         "0156  country 0156  ATC 16  merchant \"VEMO TEST SHOP\"\n"),
              std::string::npos)
        << r.out;
}

TEST(EmvTool, SocialSecurityHolderInUtf8) {
    ToolRun r = run_tool(
        "--sim sim operator clear then sim operator hand social-security then social-security "
        "--card-id");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("social-security number: 310101199001011234\nname: 张三\ngender: Man "
                         "(code 31)\nnation: Han (code 01)\nbirth place: 310101\nbirth date: "
                         "1990-01-01\ncard number: C12345678\n"),
              std::string::npos)
        << r.out;
    r = run_tool(
        "--sim sim operator clear then sim operator hand social-security-long-name then "
        "social-security");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("name: 欧阳娜娜\ngender: Woman (code 32)\nnation: Tu (code 30)\n"),
              std::string::npos)
        << r.out;
}

TEST(EmvTool, IdCardNumber) {
    ToolRun r = run_tool("--sim enter 6 then sim insert id-card then id-card");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ID card number: 0000123456\n"), std::string::npos) << r.out;
    r = run_tool("--sim id-card");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error code: 0x03"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vemo::test
