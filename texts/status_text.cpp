#include "status_text.h"

#include <cstdio>

namespace vemo::texts {
namespace {

std::string format(const char* fmt, unsigned value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

std::string channel_line(std::uint8_t v, Lang lang) {
    const bool en = lang == Lang::English;
    switch (v) {
        case 0x30:
            return en ? "Channel Status Value=0x30: Card stay at \"Front and Nonholding "
                        "Position\"\r\n\r\n"
                      : "通道状态值=0x30: 前端不夹卡位置有卡\r\n\r\n";
        case 0x31:
            return en ? "Channel Status Value=0x31: Card stay at \"Front and Holding "
                        "Position\"\r\n\r\n"
                      : "通道状态值=0x31: 前端夹卡位置有卡\r\n\r\n";
        case 0x32:
            return en ? "Channel Status Value=0x32: Card stay at \"Read Magcard Position\"\r\n\r\n"
                      : "通道状态值=0x32: 读磁卡位置有卡\r\n\r\n";
        case 0x33:
            return en ? "Channel Status Value=0x33: Card stay at \"IC card Position\"\r\n\r\n"
                      : "通道状态值=0x33: IC卡位置有卡\r\n\r\n";
        case 0x34:
            return en ? "Channel Status Value=0x34: Card is back clip position...\r\n\r\n"
                      : "通道状态值=0x34: 卡片在后端夹卡位置\r\n\r\n";
        case 0x35:
            return en ? "Channel Status Value=0x35: No card stays at channel\r\n\r\n"
                      : "通道状态值=0x35: 通道无卡\r\n\r\n";
        case 0x36:
            return en ? "Channel Status Value=0x36: Card stay at \"Undefined Position\"\r\n\r\n"
                      : "通道状态值=0x36: 卡不在标准位置\r\n\r\n";
        case 0x39:
            if (!en) return "通道状态值=0x39: 不标准卡片【长卡】\r\n\r\n";
            break;
        case 0x3A:
            if (!en) return "通道状态值=0x3A: 不标准卡片【短卡】\r\n\r\n";
            break;
    }
    return format(en ? "Channel Status Value=%02X: Wrong return Value\r\n\r\n"
                     : "通道状态值=%02X: 错误状态值\r\n\r\n",
                  v);
}

std::string stacker_line(std::uint8_t v, Lang lang) {
    const bool en = lang == Lang::English;
    switch (v) {
        case 0x30:
            return en ? "Stacker Status Value=0x30: No card in stacker\r\n\r\n"
                      : "卡箱状态值=0x30: 卡箱无卡\r\n\r\n";
        case 0x31:
            return en ? "Stacker Status Value=0x31: Few card in stacker\r\n\r\n"
                      : "卡箱状态值=0x31: 卡箱子卡片不足\r\n\r\n";
        case 0x32:
            return en ? "Stacker Status Value=0x32: Enough\r\n\r\n"
                      : "卡箱状态值=0x32: 卡箱卡片足够\r\n\r\n";
        case 0x33:
            return en ? "Stacker Status Value=0x33: Full\r\n\r\n"
                      : "卡箱状态值=0x33: 卡箱卡满\r\n\r\n";
    }
    return format(en ? "Stacker Status Value=%02X: Wrong return value\r\n\r\n"
                     : "卡箱状态值=%02X: 错误状态值\r\n\r\n",
                  v);
}

std::string retrieve_line(std::uint8_t v, Lang lang) {
    const bool en = lang == Lang::English;
    switch (v) {
        case 0x30:
            return en ? "Recycle Box Status Value=0x30: Not Full\r\n"
                      : "回收箱状态值=0x30: 未满\r\n";
        case 0x31:
            return en ? "Recycle Box Status Value=0x31: Full\r\n" : "回收箱状态值=0x31: 已满\r\n";
    }
    return format(en ? "Recycle Box Status Value=%02X: Wrong return value\r\n"
                     : "回收箱状态值=%02X: 错误状态值\r\n",
                  v);
}

// The movement test's own report: other wording in places, one line break per line, and no
// long or short card.
std::string test_channel_line(std::uint8_t v, Lang lang) {
    const bool en = lang == Lang::English;
    switch (v) {
        case 0x30:
            return en ? "Channel Status Value=0x30: Card stay at \"Front and Nonholding "
                        "Position\"\r\n"
                      : "通道状态值=0x30: 前端不夹卡位置有卡\r\n";
        case 0x31:
            return en ? "Channel Status Value=0x31: Card stay at \"Front and Holding Position\"\r\n"
                      : "通道状态值=0x31: 前端夹卡位置有卡\r\n";
        case 0x32:
            return en ? "Channel Status Value=0x32: Card stay at \"Read Magcard Position\"\r\n"
                      : "通道状态值=0x32: 读磁卡位置有卡\r\n";
        case 0x33:
            return en ? "Channel Status Value=0x33: Card stay at \"IC card Position\"\r\n"
                      : "通道状态值=0x33: IC卡位置有卡\r\n";
        case 0x34:
            return en ? "Channel Status Value=0x34: Back clip Position...\r\n"
                      : "通道状态值=0x34: 卡片在后端夹卡位置\r\n";
        case 0x35:
            return en ? "Channel Status Value=0x35: No card stays at channel\r\n"
                      : "通道状态值=0x35: 通道无卡\r\n";
        case 0x36:
            return en ? "Channel Status Value=0x36: Card stay at \"Undefined Position\"\r\n"
                      : "通道状态值=0x36: 卡不在标准位置\r\n";
    }
    return format(en ? "Channel Status Value=%02X: Wrong return Value\r\n"
                     : "通道状态值=%02X: 错误状态值\r\n",
                  v);
}

std::string test_stacker_line(std::uint8_t v, Lang lang) {
    const bool en = lang == Lang::English;
    switch (v) {
        case 0x30:
            return en ? "Stacker Status Value=0x30: No card in stacker\r\n"
                      : "卡箱状态值=0x30: 卡箱无卡\r\n";
        case 0x31:
            return en ? "Stacker Status Value=0x31: Few card in stacker\r\n"
                      : "卡箱状态值=0x31: 卡箱子卡片不足\r\n";
        case 0x32:
            return en ? "Stacker Status Value=0x32: Stacker is enough\r\n"
                      : "卡箱状态值=0x32: 卡箱卡片足够\r\n";
        case 0x33:
            return en ? "Stacker Status Value=0x33: Stacker is full\r\n"
                      : "卡箱状态值=0x33: 卡箱卡片已满\r\n";
    }
    return format(en ? "Stacker Status Value=%02X: Wrong return value\r\n"
                     : "卡箱状态值=%02X: 错误状态值\r\n",
                  v);
}

std::string test_retrieve_line(std::uint8_t v, Lang lang) {
    const bool en = lang == Lang::English;
    switch (v) {
        case 0x30:
            return en ? "recycle box Status Value=0x30: Not Full" : "回收箱状态值=0x30: 未满";
        case 0x31:
            return en ? "recycle box Status Value=0x31: Full" : "回收箱状态值=0x31: 已满";
    }
    return format(
        en ? "recycle box Status Value=%02X: Wrong return value" : "回收箱状态值=%02X: 错误状态值",
        v);
}

struct SensorName {
    Pair start;  // line start up to and including "="
    Pair low;    // meaning of 0x30
    Pair high;   // meaning of 0x31
};

const Pair kNoCard{"无卡", "No card"};
const Pair kHasCard{"有卡", "Has card"};
const Pair kNoHook{"无卡钩", "Have No Hook"};
const Pair kHook{"有卡钩", "Have Hook"};

const SensorName kSensors[12] = {
    {{"传感器: C_S1=", "Sensor: C_S1="}, kNoCard, kHasCard},
    {{"传感器: C_S2=", "Sensor: C_S2="}, kNoCard, kHasCard},
    {{"传感器: C_S3=", "Sensor: C_S3="}, kNoCard, kHasCard},
    {{"传感器: C_S4=", "Sensor: C_S4="}, kNoCard, kHasCard},
    {{"传感器: C_S5=", "Sensor: C_S5="}, kNoCard, kHasCard},
    {{"传感器: CTKSW=", "Sensor: CTKSW="}, kNoCard, kHasCard},
    {{"传感器: KSW =", "Sensor: KSW ="}, kNoCard, kHasCard},
    {{"发卡箱空状态=", "Sensor: Card Box Empty="}, kNoCard, kHasCard},
    {{"回收盒满状态=", "Sensor: Recycle Box Full="}, {"未满", "No card"}, {"已满", "Has card"}},
    {{"发卡箱预空状态=", "Sensor: Card Box Pre Empty="},
     {"预空", "Pre Empty"},
     {"非预空", "Not Pre Empty"}},
    {{"卡勾前传感器状态=", "Sensor: Card Box Front Hook="}, kNoHook, kHook},
    {{"卡勾后传感器状态=", "Sensor: Card Box Back Hook="}, kNoHook, kHook},
};

// 5 V over a 10-bit converter, and 3.3 V over a 12-bit one (a single-precision constant).
constexpr double kChannelVoltsPerStep = 0.0048828125;
constexpr float kBoxVoltsPerStep = 0.00080566f;

const char* const kVoltageLinesZh[10] = {
    "传感器: C_S1, 电压=%6.2f V     \r\n\r\n",
    "传感器: C_S2, 电压=%6.2f V     \r\n\r\n",
    "传感器: C_S3, 电压=%6.2f V     \r\n\r\n",
    "传感器: C_S4, 电压=%6.2f V     \r\n\r\n",
    "传感器: C_S5, 电压=%6.2f V     \r\n\r\n",
    "传感器: 发卡箱空 , 电压=%6.2f V     \r\n\r\n",
    "传感器: 回收盒满 , 电压=%6.2f V     \r\n\r\n",
    "传感器: 发卡箱预空 , 电压=%6.2f V     \r\n\r\n",
    "传感器: 卡钩定位前传感器 , 电压=%6.2f V     \r\n\r\n",
    "传感器: 卡钩定位后传感器 , 电压=%6.2f V     \r\n\r\n",
};
const char* const kVoltageLinesEn[6] = {
    "Sensor: C_S1, Voltage=%6.2f V     \r\n\r\n", "Sensor: C_S2, Voltage=%6.2f V     \r\n\r\n",
    "Sensor: C_S3, Voltage=%6.2f V     \r\n\r\n", "Sensor: C_S4, Voltage=%6.2f V     \r\n\r\n",
    "Sensor: C_S5, Voltage=%6.2f V     \r\n\r\n", "Sensor: C_S6, Voltage=%6.2f V     \r\n\r\n",
};

}  // namespace

std::string card_position_text(const std::uint8_t* data, Lang lang) {
    return channel_line(data[0], lang) + stacker_line(data[1], lang) + retrieve_line(data[2], lang);
}

std::string test_position_text(const std::uint8_t* data, Lang lang) {
    return test_channel_line(data[0], lang) + test_stacker_line(data[1], lang) +
           test_retrieve_line(data[2], lang);
}

std::string entry_state_text(std::uint8_t state, Lang lang) {
    const bool en = lang == Lang::English;
    switch (state) {
        case 0x30:
            return en ? "Entry States=0x30: Disable Entry card\r\n\r\n"
                      : "进卡状态值=0x30: 禁止进卡\r\n\r\n";
        case 0x31:
            return en ? "Entry States=0x31: Allow Magstripe card Entry\r\n\r\n"
                      : "进卡状态值=0x31: 允许进磁卡\r\n\r\n";
        case 0x32:
            return en ? "Entry States=0x32: Allow IC Card Entry\r\n\r\n"
                      : "进卡状态值=0x32: 允许进IC卡\r\n\r\n";
        case 0x33:
            if (!en) return "进卡状态值=0x33: 允许后端进卡\r\n\r\n";
            break;
        case 0x34:
            if (!en) return "进卡状态值=0x34: 禁止后端进卡\r\n\r\n";
            break;
    }
    return format(en ? "Entry States=%02X: Wrong return value\r\n\r\n"
                     : "进卡状态值=%02X: 错误状态值\r\n\r\n",
                  state);
}

std::string sensor_states_text(const std::uint8_t* data, std::size_t count, Lang lang) {
    std::string out;
    for (std::size_t i = 0; i < count && i < 12; ++i) {
        const SensorName& s = kSensors[i];
        out += s.start.in(lang);
        if (data[i] == 0x30)
            out += s.low.in(lang);
        else if (data[i] == 0x31)
            out += s.high.in(lang);
        else
            out += format("%02X", data[i]) +
                   (lang == Lang::English ? "Wrong return value" : "错误状态值");
        out += "\r\n\r\n";
    }
    return out;
}

namespace {

unsigned voltage_value(const std::uint8_t* data, std::size_t index) {
    return data[2 * index] | (unsigned{data[2 * index + 1]} << 8);
}

}  // namespace

double sensor_volts(const std::uint8_t* data, std::size_t index) {
    const unsigned value = voltage_value(data, index);
    if (index < 5) return value * kChannelVoltsPerStep;
    return static_cast<double>(static_cast<float>(value) * kBoxVoltsPerStep);
}

const char* voltage_sensor_name(std::size_t index) {
    static const char* const kNames[10] = {"C_S1",
                                           "C_S2",
                                           "C_S3",
                                           "C_S4",
                                           "C_S5",
                                           "card box empty",
                                           "retrieve box full",
                                           "card box pre-empty",
                                           "hook front",
                                           "hook rear"};
    return index < 10 ? kNames[index] : "?";
}

VoltageReport sensor_voltage_report(const std::uint8_t* data, std::size_t values, Lang lang) {
    VoltageReport report;
    const bool en = lang == Lang::English;
    const std::size_t lines = en ? 6 : 10;
    for (std::size_t i = 0; i < lines && i < values; ++i) {
        // Each value on its own sensor's scale: the English sixth line (C_S6) is the card box
        // empty sensor, a 3.3 V reading like the Chinese sixth.
        const double volts = sensor_volts(data, i);
        char line[160];
        std::snprintf(line, sizeof line, en ? kVoltageLinesEn[i] : kVoltageLinesZh[i], volts);
        report.lines += line;
        if (volts > 5.00) {
            report.abnormal = true;
            report.abnormal_text =
                std::string(line) + (en ? "Sensor Voltage > 5.00 V\r\n\r\nSensor abnormal"
                                        : "电压大于 5.00 V\r\n\r\n传感器异常");
            break;
        }
    }
    return report;
}

std::string contact_type_name(std::uint8_t code, Lang lang) {
    static const Pair kNames[] = {
        {"AT24C01卡", "AT24C01 IC Card"}, {"AT24C02卡", "AT24C02 IC Card"},
        {"AT24C04卡", "AT24C04 IC Card"}, {"AT24C08卡", "AT24C08 IC Card"},
        {"AT24C16卡", "AT24C16 IC Card"}, {"AT24C32卡", "AT24C32 IC Card"},
        {"AT24C64卡", "AT24C64 IC Card"}, {"AT45DB041卡", "AT45DB041 IC Card"},
        {"AT102卡", "AT102 IC Card"},     {"不等分区AT1604卡", "UnAverage storage AT1604 IC Card"},
        {"AT1608卡", "AT1608 IC Card"},   {"SLE4442卡", "SLE4442 IC Card"},
        {"SLE4428卡", "SLE4428 IC Card"}, {"CPU T=0卡", "CPU T=0 IC Card"},
        {"CPU T=1卡", "CPU T=1 IC Card"}, {"等分区AT1604卡", "Average storage AT1604 IC Card"},
    };
    if (code >= 0x30 && code <= 0x3F) return kNames[code - 0x30].in(lang);
    if (code == 0xFF) return lang == Lang::English ? "Unknown IC Card Type" : "不能识别IC卡类型";
    return lang == Lang::English ? "Wrong return value" : "错误返回值";
}

std::string contact_type_text(std::uint8_t code, Lang lang) {
    return format(lang == Lang::English ? "IC Card Type Value = 0x%02X\t\r\n\r\n"
                                        : "IC卡型号值 = 0x%02X\t\r\n\r\n",
                  code) +
           contact_type_name(code, lang);
}

std::string contact_page_type_text(std::uint8_t code, Lang lang) {
    if (lang == Lang::English && (code == 0x39 || code == 0x3F))
        return format("IC Card Type Value = 0x%02X\t\r\n\r\n", code) +
               (code == 0x39 ? "UnAverage Storage Area AT1604 IC Card"
                             : "Average Storage Area AT1604 IC Card");
    return contact_type_text(code, lang);
}

std::string contactless_type_name(std::uint8_t code, Lang lang) {
    const bool en = lang == Lang::English;
    switch (code) {
        case 0x30:
            return "Mifare_UltraLight";
        case 0x31:
            return "Mifare One(S50)";
        case 0x32:
            return "Mifare One(S70)";
        case 0x33:
            return en ? "Mifare_Pro(X)(TYPEA, Non-Contacted CPU Card)"
                      : "Mifare_Pro(X)(TYPEA,非接触CPU卡)";
        case 0x34:
            return "Mifare_DESFire";
        case 0x35:
            return en ? "Shanghai standard TOKEN Card" : "上海标准 TOKEN 卡";
        case 0x37:
            return en ? "Mifare Token Card" : "MIFARE 标准 TOKEN 卡";
        case 0x38:
            return en ? "Shanghai Standard 8K Card" : "上海标准 8K";
        case 0xFF:
            return en ? "Unkown ICC Type" : "不能识别IC卡类型";
    }
    return en ? "Wrong return value" : "错误返回值";
}

std::string contactless_type_text(std::uint8_t code, Lang lang) {
    return format(lang == Lang::English ? "Non-contacted ICC Type = 0x%02X\t\r\n\r\n"
                                        : "非接触IC型号值 = 0x%02X\t\r\n\r\n",
                  code) +
           contactless_type_name(code, lang);
}

std::string machine_id_text(const std::uint8_t* id, Lang lang) {
    char buf[96];
    std::snprintf(buf, sizeof buf,
                  lang == Lang::English ? "Machine ID: %02X %02X %02X %02X %02X %02X %02X "
                                        : "机器ID号: %02X %02X %02X %02X %02X %02X %02X ",
                  id[0], id[1], id[2], id[3], id[4], id[5], id[6]);
    return buf;
}

}  // namespace vemo::texts
