#include "emv_text.h"

#include <cstdio>

namespace vemo::texts {
namespace {

struct Named {
    unsigned tag;
    Pair name;
};

const Named kTags[] = {
    {0x4F, {"应用标识符", "Application Identifier"}},
    {0x50, {"应用标签", "Application Label"}},
    {0x57, {"磁条2等效数据", "Track 2 Equivalent Data"}},
    {0x5A, {"应用主账号", "Application PAN"}},
    {0x82, {"应用交互特征", "Application Interchange Profile"}},
    {0x8A, {"授权响应码", "Authorisation Response Code"}},
    {0x8C, {"卡片风险管理数据对象列表1", "CDOL1"}},
    {0x8D, {"卡片风险管理数据对象列表2", "CDOL2"}},
    {0x91, {"发卡行认证数据", "Issuer Authentication Data"}},
    {0x95, {"终端验证结果", "Terminal Verification Results"}},
    {0x9A, {"交易日期", "Transaction Date"}},
    {0x9C, {"交易类型", "Transaction Type"}},
    {0x5F20, {"持卡人姓名", "Cardholder Name"}},
    {0x5F24, {"应用失效日期", "Application Expiration Date"}},
    {0x5F25, {"应用生效日期", "Application Effective Date"}},
    {0x5F2A, {"交易货币代码", "Transaction Currency Code"}},
    {0x5F34, {"应用主账号序列号", "PAN Sequence Number"}},
    {0x9F02, {"授权金额", "Amount, Authorised"}},
    {0x9F03, {"其它金额", "Amount, Other"}},
    {0x9F0B, {"持卡人姓名扩展", "Cardholder Name Extended"}},
    {0x9F10, {"发卡行应用数据", "Issuer Application Data"}},
    {0x9F1A, {"终端国家代码", "Terminal Country Code"}},
    {0x9F1F, {"磁条1自定义数据", "Track 1 Discretionary Data"}},
    {0x9F21, {"交易时间", "Transaction Time"}},
    {0x9F26, {"应用密文", "Application Cryptogram"}},
    {0x9F27, {"密文信息数据", "Cryptogram Information Data"}},
    {0x9F33, {"终端性能", "Terminal Capabilities"}},
    {0x9F34, {"持卡人验证方法结果", "Cardholder Verification Method Results"}},
    {0x9F36, {"应用交易计数器", "Application Transaction Counter"}},
    {0x9F37, {"不可预知数", "Unpredictable Number"}},
    {0x9F38, {"处理选项数据对象列表", "PDOL"}},
    {0x9F4D, {"日志入口", "Log Entry"}},
    {0x9F4E, {"商户名称", "Merchant Name"}},
    {0x9F4F, {"日志格式", "Log Format"}},
    {0x9F61, {"持卡人证件号", "Cardholder ID Number"}},
    {0x9F62, {"持卡人证件类型", "Cardholder ID Type"}},
    {0x9F77, {"电子现金余额上限", "Electronic Cash Balance Limit"}},
    {0x9F78, {"电子现金单笔交易限额", "Electronic Cash Single Transaction Limit"}},
    {0x9F79, {"电子现金余额", "Electronic Cash Balance"}},
    {0xDF31, {"发卡行脚本结果", "Issuer Script Results"}},
    {0x61, {"应用模板", "Application Template"}},
    {0x6F, {"文件控制信息模板", "File Control Information Template"}},
    {0x70, {"记录模板", "Record Template"}},
    {0x73, {"目录自定义模板", "Directory Discretionary Template"}},
    {0x77, {"响应报文模板格式2", "Response Message Template Format 2"}},
    {0x80, {"响应报文模板格式1", "Response Message Template Format 1"}},
    {0x84, {"专用文件名称", "Dedicated File Name"}},
    {0x87, {"应用优先指示器", "Application Priority Indicator"}},
    {0x88, {"短文件标识符", "Short File Identifier"}},
    {0x8E, {"持卡人验证方法列表", "CVM List"}},
    {0x8F, {"认证中心公钥索引", "CA Public Key Index"}},
    {0x90, {"发卡行公钥证书", "Issuer Public Key Certificate"}},
    {0x92, {"发卡行公钥余项", "Issuer Public Key Remainder"}},
    {0x93, {"签名的静态应用数据", "Signed Static Application Data"}},
    {0x94, {"应用文件定位器", "Application File Locator"}},
    {0x9D, {"目录定义文件名称", "DDF Name"}},
    {0xA5, {"文件控制信息专用模板", "FCI Proprietary Template"}},
    {0x5F28, {"发卡行国家代码", "Issuer Country Code"}},
    {0x5F2D, {"首选语言", "Language Preference"}},
    {0x5F30, {"服务码", "Service Code"}},
    {0x9F07, {"应用用途控制", "Application Usage Control"}},
    {0x9F08, {"应用版本号", "Application Version Number"}},
    {0x9F0D, {"发卡行行为代码-缺省", "Issuer Action Code - Default"}},
    {0x9F0E, {"发卡行行为代码-拒绝", "Issuer Action Code - Denial"}},
    {0x9F0F, {"发卡行行为代码-联机", "Issuer Action Code - Online"}},
    {0x9F11, {"发卡行代码表索引", "Issuer Code Table Index"}},
    {0x9F12, {"应用首选名称", "Application Preferred Name"}},
    {0x9F13, {"上次联机应用交易计数器", "Last Online ATC Register"}},
    {0x9F14, {"连续脱机交易下限", "Lower Consecutive Offline Limit"}},
    {0x9F17, {"PIN尝试计数器", "PIN Try Counter"}},
    {0x9F23, {"连续脱机交易上限", "Upper Consecutive Offline Limit"}},
    {0x9F32, {"发卡行公钥指数", "Issuer Public Key Exponent"}},
    {0x9F35, {"终端类型", "Terminal Type"}},
    {0x9F40, {"附加终端性能", "Additional Terminal Capabilities"}},
    {0x9F42, {"应用货币代码", "Application Currency Code"}},
    {0x9F44, {"应用货币指数", "Application Currency Exponent"}},
    {0x9F45, {"数据认证码", "Data Authentication Code"}},
    {0x9F46, {"IC卡公钥证书", "ICC Public Key Certificate"}},
    {0x9F47, {"IC卡公钥指数", "ICC Public Key Exponent"}},
    {0x9F48, {"IC卡公钥余项", "ICC Public Key Remainder"}},
    {0x9F49, {"动态数据认证数据对象列表", "DDOL"}},
    {0x9F4A, {"静态数据认证标签列表", "Static Data Authentication Tag List"}},
    {0x9F4B, {"签名的动态应用数据", "Signed Dynamic Application Data"}},
    {0x9F4C, {"IC动态数", "ICC Dynamic Number"}},
    {0x9F51, {"应用货币代码(PBOC)", "Application Currency Code (PBOC)"}},
    {0x9F52, {"应用缺省行为", "Application Default Action"}},
    {0x9F53, {"连续脱机交易限制数(国际-货币)", "Consecutive Transaction Limit (International)"}},
    {0x9F5D, {"可用脱机消费金额", "Available Offline Spending Amount"}},
    {0x9F63, {"卡产品标识信息", "Card Product Identification"}},
    {0x9F66, {"终端交易属性", "Terminal Transaction Qualifiers"}},
    {0x9F69, {"卡片认证相关数据", "Card Authentication Related Data"}},
    {0x9F6C, {"卡片交易属性", "Card Transaction Qualifiers"}},
    {0x9F6D, {"电子现金重置阈值", "EC Reset Threshold"}},
    {0x9F74, {"电子现金发卡行授权码", "EC Issuer Authorisation Code"}},
    {0xBF0C, {"文件控制信息发卡行自定义数据", "FCI Issuer Discretionary Data"}},
    // The online answer's scripts and authorisation code, the processing options' command
    // template, and more of the card's and the terminal's data.
    {0x71, {"发卡行脚本模板1", "Issuer Script Template 1"}},
    {0x72, {"发卡行脚本模板2", "Issuer Script Template 2"}},
    {0x86, {"发卡行脚本命令", "Issuer Script Command"}},
    {0x9F18, {"发卡行脚本标识", "Issuer Script Identifier"}},
    {0x83, {"命令模板", "Command Template"}},
    {0x89, {"授权码", "Authorisation Code"}},
    {0x9F41, {"交易序列计数器", "Transaction Sequence Counter"}},
    {0x5F50, {"发卡行URL", "Issuer URL"}},
    {0x9F7A, {"电子现金终端支持指示器", "Electronic Cash Terminal Support Indicator"}},
};

const Pair kIdTypes[] = {
    {"身份证", "ID card"},      {"军官证", "Officer's card"},        {"护照", "Passport"},
    {"入境证", "Entry permit"}, {"临时身份证", "Temporary ID card"}, {"其它", "Other"}};

// GB 3304 nations, codes 01..56.
const Pair kNations[] = {
    {"汉族", "Han"},         {"蒙古族", "Mongol"},     {"回族", "Hui"},
    {"藏族", "Zang"},        {"维吾尔族", "Uygur"},    {"苗族", "Miao"},
    {"彝族", "Yi"},          {"壮族", "Zhuang"},       {"布依族", "Buyei"},
    {"朝鲜族", "Chosen"},    {"满族", "Man"},          {"侗族", "Dong"},
    {"瑶族", "Yao"},         {"白族", "Bai"},          {"土家族", "Tujia"},
    {"哈尼族", "Hani"},      {"哈萨克族", "Kazak"},    {"傣族", "Dai"},
    {"黎族", "Li"},          {"傈僳族", "Lisu"},       {"佤族", "Va"},
    {"畲族", "She"},         {"高山族", "Gaoshan"},    {"拉祜族", "Lahu"},
    {"水族", "Sui"},         {"东乡族", "Dongxiang"},  {"纳西族", "Naxi"},
    {"景颇族", "Jingpo"},    {"柯尔克孜族", "Kirgiz"}, {"土族", "Tu"},
    {"达斡尔族", "Daur"},    {"仫佬族", "Mulao"},      {"羌族", "Qiang"},
    {"布朗族", "Blang"},     {"撒拉族", "Salar"},      {"毛南族", "Maonan"},
    {"仡佬族", "Gelao"},     {"锡伯族", "Xibe"},       {"阿昌族", "Achang"},
    {"普米族", "Pumi"},      {"塔吉克族", "Tajik"},    {"怒族", "Nu"},
    {"乌孜别克族", "Uzbek"}, {"俄罗斯族", "Russ"},     {"鄂温克族", "Ewenki"},
    {"德昂族", "Deang"},     {"保安族", "Bonan"},      {"裕固族", "Yugur"},
    {"京族", "Gin"},         {"塔塔尔族", "Tatar"},    {"独龙族", "Derung"},
    {"鄂伦春族", "Oroqen"},  {"赫哲族", "Hezhen"},     {"门巴族", "Monba"},
    {"珞巴族", "Lhoba"},     {"基诺族", "Jino"},
};

bool digits(const std::string& s, std::size_t at, std::size_t n, bool hexadecimal = false) {
    if (at + n > s.size()) return false;
    for (std::size_t i = at; i < at + n; ++i) {
        const char c = s[i];
        const bool ok = (c >= '0' && c <= '9') || (hexadecimal && c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string emv_tag_name(unsigned tag, Lang lang) {
    for (const Named& n : kTags)
        if (n.tag == tag) return n.name.in(lang);
    return {};
}

std::optional<Track2> decode_track2(const std::uint8_t* data, std::size_t size) {
    std::string nibbles;
    for (std::size_t i = 0; i < size; ++i)
        for (int shift : {4, 0}) {
            const int v = (data[i] >> shift) & 0x0F;
            nibbles += static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10);
        }
    const std::size_t sep = nibbles.find('D');
    if (sep == std::string::npos || sep == 0 || !digits(nibbles, 0, sep)) return std::nullopt;
    Track2 t;
    t.pan = nibbles.substr(0, sep);
    if (digits(nibbles, sep + 1, 4)) t.expiry = nibbles.substr(sep + 1, 4);
    if (digits(nibbles, sep + 5, 3)) t.service_code = nibbles.substr(sep + 5, 3);
    return t;
}

std::string bcd_digits(const std::uint8_t* data, std::size_t size) {
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(b, sizeof b, "%02X", data[i]);
        out += b;
    }
    return out;
}

std::string amount_text(const std::uint8_t* bcd6) {
    return amount_text(bcd_digits(bcd6, 6));
}

std::string amount_text(const std::string& digits) {
    const std::string d = digits.size() < 3 ? std::string(3 - digits.size(), '0') + digits : digits;
    const std::size_t point = d.size() - 2;
    const std::size_t first = d.find_first_not_of('0');
    const std::string units =
        first == std::string::npos || first >= point ? "0" : d.substr(first, point - first);
    return units + "." + d.substr(point);
}

std::optional<std::vector<LogEntry>> parse_trade_record(const std::string& text) {
    if (!digits(text, 0, 5)) return std::nullopt;
    const std::size_t count = std::stoul(text.substr(0, 2));
    const std::size_t width = std::stoul(text.substr(2, 3));
    if (width != 107 || text.size() != 5 + count * width) return std::nullopt;
    std::vector<LogEntry> out;
    for (std::size_t e = 0; e < count; ++e) {
        const std::string s = text.substr(5 + e * width, width);
        // Letter, three-digit length, value: P012 Q012 R004 S006 T002 U006 V004 W020 X005.
        static const struct {
            char letter;
            std::size_t size;
            bool hexadecimal;
        } kFields[] = {{'P', 12, false}, {'Q', 12, false}, {'R', 4, false},
                       {'S', 6, false},  {'T', 2, true},   {'U', 6, false},
                       {'V', 4, false},  {'W', 20, false}, {'X', 5, false}};
        std::string values[9];
        std::size_t at = 0;
        for (int f = 0; f < 9; ++f) {
            char head[8];
            std::snprintf(head, sizeof head, "%c%03zu", kFields[f].letter, kFields[f].size);
            if (s.compare(at, 4, head) != 0) return std::nullopt;
            at += 4;
            if (kFields[f].letter != 'W' && !digits(s, at, kFields[f].size, kFields[f].hexadecimal))
                return std::nullopt;
            values[f] = s.substr(at, kFields[f].size);
            at += kFields[f].size;
        }
        LogEntry entry;
        entry.amount = values[0];
        entry.amount_other = values[1];
        entry.country = values[2];
        entry.date = values[3];
        entry.type = values[4];
        entry.time = values[5];
        entry.currency = values[6];
        entry.merchant = values[7];
        entry.atc = static_cast<unsigned>(std::stoul(values[8]));
        out.push_back(std::move(entry));
    }
    return out;
}

std::string id_type_text(std::uint8_t type, Lang lang) {
    return type < 6 ? kIdTypes[type].in(lang) : std::string();
}

std::string gender_word(std::uint8_t code, Lang lang) {
    if (code == '1') return Pair{"男性", "Man"}.in(lang);
    if (code == '2') return Pair{"女性", "Woman"}.in(lang);
    return {};
}

std::string page_nation_word(std::uint8_t code, Lang lang) {
    if (code == 0x01) return Pair{"汉族", "Ethnic Han"}.in(lang);
    if (code == 0x30) return Pair{"土族", "Tus village"}.in(lang);
    return {};
}

std::string nation_name(std::uint8_t code, Lang lang) {
    if ((code >> 4) > 9 || (code & 0x0F) > 9) return {};
    const int n = (code >> 4) * 10 + (code & 0x0F);
    if (n >= 1 && n <= 56) return kNations[n - 1].in(lang);
    if (n == 97) return Pair{"其他", "Other"}.in(lang);
    if (n == 98) return Pair{"外国血统中国籍人士", "Chinese citizen of foreign origin"}.in(lang);
    return {};
}

}  // namespace vemo::texts
