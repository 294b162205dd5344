// Result-code messages and the decoded status texts, in both languages.
#include <gtest/gtest.h>

#include "driver/api.h"
#include "texts/card_text.h"
#include "texts/contactless_text.h"
#include "texts/result_text.h"
#include "texts/status_text.h"

namespace vemo::texts {
namespace {

TEST(ResultText, OddRowsOfTheTable) {
    struct Case {
        int code;
        const char* en;
        const char* zh;
    } cases[] = {
        {-1, "Command failed, Error code: 0xFFFFFFFF, undefined in error code list",
         "命令执行失败, 错误代码: 0xFFFFFFFF, 命令列表,中未定义此值"},
        {0x08, "Command failed, Error code: 0x08, undefined in error code list",
         "命令执行失败, 错误代码: 0x08, 命令列表,中未定义此值"},
        {0x93, "操作的BLOCK不存在", "操作的BLOCK不存在"},
        {0x06, "Command failed, Error code: 0x05, Information: Recycle Box Full",
         "回收卡箱已满，请及时取出卡片！"},
        {0x07, "Command failed, Error code: 0x05, Information: Card Box Full",
         "发卡箱已满，请及时取出卡片！"},
        {-110, "Command failed, Error code: -110, Information:  Wrong BCC Value",
         "命令执行失败, 错误代码: -110, 错误信息: BCC 校验错误"},
        {-101,
         "Command failed, Error code: -101, Information: Serial port is closed, plese click "
         "\"OPEN\" button",
         "命令执行失败, 错误代码: -101, 错误信息: 串口未打开, 请先\"打开串口\""},
        {274, "Command failed, Error code: 0x112, undefined in error code list",
         "命令执行失败, 错误代码: 0x112, 命令列表,中未定义此值"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(result_text(c.code, Lang::English), c.en) << c.code;
        EXPECT_EQ(result_text(c.code, Lang::Chinese), c.zh) << c.code;
    }
}

TEST(StatusText, PositionAndEntryDifferBetweenTheLanguages) {
    const std::uint8_t long_card[3] = {0x39, 0x32, 0x30};
    EXPECT_EQ(card_position_text(long_card, Lang::Chinese),
              "通道状态值=0x39: 不标准卡片【长卡】\r\n\r\n卡箱状态值=0x32: "
              "卡箱卡片足够\r\n\r\n回收箱状态值=0x30: 未满\r\n");
    EXPECT_EQ(card_position_text(long_card, Lang::English),
              "Channel Status Value=39: Wrong return Value\r\n\r\nStacker Status Value=0x32: "
              "Enough\r\n\r\n"
              "Recycle Box Status Value=0x30: Not Full\r\n");
    EXPECT_EQ(entry_state_text(0x33, Lang::Chinese), "进卡状态值=0x33: 允许后端进卡\r\n\r\n");
    EXPECT_EQ(entry_state_text(0x33, Lang::English), "Entry States=33: Wrong return value\r\n\r\n");
    const std::uint8_t odd[3] = {0x37, 0x34, 0x32};
    EXPECT_EQ(card_position_text(odd, Lang::English),
              "Channel Status Value=37: Wrong return Value\r\n\r\nStacker Status Value=34: Wrong "
              "return value\r\n\r\n"
              "Recycle Box Status Value=32: Wrong return value\r\n");
}

// The movement test's report has wording of its own, one line break per line and no long or
// short card.
TEST(StatusText, MovementTestPositionReport) {
    struct Case {
        std::uint8_t bytes[3];
        const char* en;
        const char* zh;
    } cases[] = {
        {{0x31, 0x32, 0x30},
         "Channel Status Value=0x31: Card stay at \"Front and Holding Position\"\r\n"
         "Stacker Status Value=0x32: Stacker is enough\r\nrecycle box Status Value=0x30: Not Full",
         "通道状态值=0x31: 前端夹卡位置有卡\r\n卡箱状态值=0x32: 卡箱卡片足够\r\n"
         "回收箱状态值=0x30: 未满"},
        {{0x34, 0x33, 0x31},
         "Channel Status Value=0x34: Back clip Position...\r\nStacker Status Value=0x33: Stacker "
         "is full\r\nrecycle box Status Value=0x31: Full",
         "通道状态值=0x34: 卡片在后端夹卡位置\r\n卡箱状态值=0x33: 卡箱卡片已满\r\n"
         "回收箱状态值=0x31: 已满"},
        {{0x39, 0x30, 0x32},
         "Channel Status Value=39: Wrong return Value\r\nStacker Status Value=0x30: No card in "
         "stacker\r\nrecycle box Status Value=32: Wrong return value",
         "通道状态值=39: 错误状态值\r\n卡箱状态值=0x30: 卡箱无卡\r\n回收箱状态值=32: 错误状态值"},
        {{0x3A, 0x34, 0xFF},
         "Channel Status Value=3A: Wrong return Value\r\nStacker Status Value=34: Wrong return "
         "value\r\nrecycle box Status Value=FF: Wrong return value",
         "通道状态值=3A: 错误状态值\r\n卡箱状态值=34: 错误状态值\r\n回收箱状态值=FF: 错误状态值"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test_position_text(c.bytes, Lang::English), c.en);
        EXPECT_EQ(test_position_text(c.bytes, Lang::Chinese), c.zh);
    }
}

TEST(StatusText, SensorLinesNameEveryByte) {
    std::uint8_t s[12];
    for (auto& b : s)
        b = 0x30;
    s[1] = 0x31;
    s[8] = 0x31;
    s[11] = 0x7A;
    const std::string en = sensor_states_text(s, 12, Lang::English);
    EXPECT_NE(en.find("Sensor: C_S2=Has card\r\n\r\n"), std::string::npos);
    EXPECT_NE(en.find("Sensor: Recycle Box Full=Has card\r\n\r\n"), std::string::npos);
    EXPECT_NE(en.find("Sensor: Card Box Back Hook=7AWrong return value\r\n\r\n"),
              std::string::npos);
    const std::string zh = sensor_states_text(s, 12, Lang::Chinese);
    EXPECT_NE(zh.find("回收盒满状态=已满\r\n\r\n"), std::string::npos);
    EXPECT_NE(zh.find("发卡箱预空状态=预空\r\n\r\n"), std::string::npos);
}

TEST(StatusText, VoltagesStopAtTheFirstAbnormalSensor) {
    std::uint8_t v[20] = {};
    auto put = [&](int i, unsigned value) {
        v[2 * i] = value & 0xFF;
        v[2 * i + 1] = value >> 8;
    };
    put(0, 0x0400);  // exactly 5.00 V: not above the limit
    put(2, 0x0410);
    VoltageReport zh = sensor_voltage_report(v, 10, Lang::Chinese);
    EXPECT_TRUE(zh.abnormal);
    EXPECT_EQ(zh.abnormal_text,
              "传感器: C_S3, 电压=  5.08 V     \r\n\r\n电压大于 5.00 V\r\n\r\n传感器异常");
    EXPECT_EQ(zh.lines.find("C_S4"), std::string::npos);
    put(2, 0x0401);
    EXPECT_TRUE(sensor_voltage_report(v, 10, Lang::English).abnormal);
    put(2, 0);
    VoltageReport ok = sensor_voltage_report(v, 10, Lang::Chinese);
    EXPECT_FALSE(ok.abnormal);
    EXPECT_NE(ok.lines.find("传感器: C_S1, 电压=  5.00 V     \r\n\r\n"), std::string::npos);
    EXPECT_NE(ok.lines.find("传感器: 卡钩定位后传感器 , 电压="), std::string::npos);
    // English lists six lines, Chinese ten; the sixth is the card box empty sensor on the 3.3 V
    // scale in both (on the 5 V scale it would read 20.00 V and stop the list).
    put(5, 4096);
    VoltageReport zh_box = sensor_voltage_report(v, 10, Lang::Chinese);
    EXPECT_FALSE(zh_box.abnormal);
    EXPECT_NE(zh_box.lines.find("传感器: 发卡箱空 , 电压=  3.30 V     \r\n\r\n"),
              std::string::npos);
    VoltageReport en = sensor_voltage_report(v, 10, Lang::English);
    EXPECT_FALSE(en.abnormal);
    EXPECT_NE(en.lines.find("Sensor: C_S6, Voltage=  3.30 V     \r\n\r\n"), std::string::npos);
    EXPECT_EQ(en.lines.find("C_S7"), std::string::npos);
    put(4, 0x0401);  // C_S5 above 5.00 V still stops the English list before C_S6
    en = sensor_voltage_report(v, 10, Lang::English);
    EXPECT_TRUE(en.abnormal);
    EXPECT_EQ(en.lines.find("C_S6"), std::string::npos);
    put(4, 0);
    // Fewer values than lines: only those the reply holds.
    EXPECT_EQ(sensor_voltage_report(v, 2, Lang::Chinese).lines.find("C_S3"), std::string::npos);
}

TEST(StatusText, CardTypeNames) {
    EXPECT_EQ(contact_type_text(0x3D, Lang::English),
              "IC Card Type Value = 0x3D\t\r\n\r\nCPU T=0 IC Card");
    EXPECT_EQ(contact_type_name(0x39, Lang::Chinese), "不等分区AT1604卡");
    EXPECT_EQ(contact_type_name(0x40, Lang::English), "Wrong return value");
    EXPECT_EQ(contactless_type_name(0x36, Lang::English), "Wrong return value");
    EXPECT_EQ(contactless_type_name(0x31, Lang::Chinese), "Mifare One(S50)");
    EXPECT_EQ(contactless_type_text(0xFF, Lang::Chinese),
              "非接触IC型号值 = 0xFF\t\r\n\r\n不能识别IC卡类型");
    const std::uint8_t id[7] = {1, 2, 3, 4, 5, 6, 0xAB};
    EXPECT_EQ(machine_id_text(id, Lang::English), "Machine ID: 01 02 03 04 05 06 AB ");
}

TEST(CardText, ManualReadStatusOfEachTrack) {
    // Track 2 of a three-track read is the one whose English blank text has two blanks.
    EXPECT_EQ(manual_read_status_text('6', 2, 0x65, Lang::English),
              "Code Info: 0x65, Blank  Track");
    for (int track : {1, 3})
        EXPECT_EQ(manual_read_status_text('6', track, 0x65, Lang::English),
                  "Code Info: 0x65, Blank Track")
            << "track " << track;
    EXPECT_EQ(manual_read_status_text('6', 2, 0x65, Lang::Chinese), "代码信息: 0x65, 空白轨道");
    // Track 2 read alone or with one other track, and the other statuses of track 2.
    for (unsigned char selection : {'1', '3', '5'})
        EXPECT_EQ(manual_read_status_text(selection, 2, 0x65, Lang::English),
                  "Code Info: 0x65, Blank Track")
            << "selection " << selection;
    EXPECT_EQ(manual_read_status_text('6', 2, 0x61, Lang::English), "Error Code: 0x61, SS Error");
    EXPECT_EQ(manual_read_status_text('6', 2, 0x64, Lang::Chinese), "错误代码: 0x64, LRC错误");
    EXPECT_EQ(manual_read_status_text('6', 2, 0x60, Lang::English), "");
}

TEST(ContactlessText, Iso15693CardErrorsFromTheBaseOn) {
    EXPECT_EQ(iso15693_result_text(VEMO_ISO15693_ERROR_BASE + 0x11, Lang::English),
              "The block is already locked and cannot be locked again, ISO 15693 error code "
              "\"0x11\"!");
    EXPECT_EQ(iso15693_result_text(VEMO_ISO15693_ERROR_BASE + 0x0F, Lang::Chinese),
              iso15693_error_text(0x0F, Lang::Chinese));
    EXPECT_EQ(iso15693_result_text(VEMO_ISO15693_ERROR_BASE + 0xA0, Lang::English),
              "Undefined error, ISO 15693 error code \"0xa0\"!");
    // Below the base: the unit's own codes and the library's, with the common texts.
    for (int rc : {VEMO_ISO15693_ERROR_BASE - 1, 0x01, VEMO_ERR_BAD_BCC})
        EXPECT_EQ(iso15693_result_text(rc, Lang::English), result_text(rc, Lang::English)) << rc;
}

}  // namespace
}  // namespace vemo::texts
