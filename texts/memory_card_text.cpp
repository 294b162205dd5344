#include "memory_card_text.h"

namespace vemo::texts {
namespace {

// clang-format off
const MemoryArea kAt102[] = {
    {{"厂商代码区", "Manufacturer ID Area"}, "00", "02"},
    {{"发行商代码区", "Publisher ID Area"}, "02", "08"},
    {{"用户密码区", "User Password Area"}, "0A", "02"},
    {{"密码错误计数器区", "Wrong PSW Counting Area"}, "0C", "02"},
    {{"代码保护区", "Code Protecton Area"}, "0E", "08"},
    {{"应用区一读写属性控制区", "App Zone 1 Read/Write Control Area"}, "16", "01"},
    {{"应用区一", "App Zone 1"}, "17", "3F"},
    {{"应用区一擦除密码区", "App Zone 1 Erase PSW Area"}, "56", "06"},
    {{"应用区二读写属性控制区", "App Zone 2 Read/Write Control Area"}, "5C", "01"},
    {{"应用区二", "App Zone 2"}, "5D", "3F"},
    {{"应用区二擦除密码区", "App Zone 2 Erase PSW Area"}, "9C", "04"},
    {{"应用区二擦除密码计数器区", "App Zone 2 Erase PSW Counting Area"}, "A0", "10"},
    {{"测试区", "Test Zone"}, "B0", "02"},
};

const MemoryArea kAt1604Unequal[] = {
    {{"厂商代码区", "Manufacturer ID Area"}, "0000", "02"},
    {{"发行者区", "Publisher ID Area"}, "0002", "08"},
    {{"主密码区", "Main PSW Area"}, "000A", "02"},
    {{"主密码错误计数区", "Wrong Main PSW Counting Area"}, "000C", "01"},
    {{"代码保护区", "Code Protecton Area"}, "000D", "08"},
    {{"一区密码区", "App Zone 1 PSW Area"}, "0015", "02"},
    {{"一区密码错误计数区", "App Zone 1 Wrong PSW Counting Area"}, "0017", "01"},
    {{"一区擦除密码区", "App Zone 1 Erase PSW Area"}, "0018", "02"},
    {{"一区擦除密码错误计数区", "App Zone 1 Wrong Erase PSW Counting Area"}, "001A", "01"},
    {{"应用区一", "App Zone 1"}, "001B", "80"},
    {{"二区密码区", "App Zone 2 PSW Area"}, "04C6", "02"},
    {{"二区擦除密码区", "App Zone 2 Erase PSW Area"}, "04C8", "02"},
    {{"二区擦除密码错误计数区", "App Zone 2 Wrong Erase PSW Counting Area"}, "04CA", "01"},
    {{"应用区二", "App Zone 2"}, "04CB", "80"},
    {{"三区密码区", "App Zone 3 PSW Area"}, "05CB", "02"},
    {{"三区擦除密码区", "App Zone 3 Erase PSW Area"}, "05CD", "02"},
    {{"三区擦除密码错误计数区", "App Zone 3 Wrong Erase PSW Counting Area"}, "05CF", "01"},
    {{"应用区三", "App Zone 3"}, "05D0", "80"},
    {{"四区密码区", "App Zone 4 PSW Area"}, "06D0", "02"},
    {{"四区擦除密码区", "App Zone 4 Erase PSW Area"}, "06D2", "02"},
    {{"四区擦除密码错误计数区", "App Zone 4 Wrong Erase PSW Counting Area"}, "06D4", "01"},
    {{"应用区四", "App Zone 4"}, "06D5", "80"},
    {{"测试区", "Test Area"}, "07D5", "02"},
    {{"熔丝区", "Fuse Area"}, "07D7", "28"},
    {{"最后地址区", "The Last Area"}, "07FF", "80"},
};

const MemoryArea kAt1604Equal[] = {
    {{"厂商代码区", "Manufacturer ID Area"}, "0000", "02"},
    {{"发行者区", "Publisher ID Area"}, "0002", "08"},
    {{"主密码区", "Main PSW Area"}, "000A", "02"},
    {{"主密码错误计数区", "Wrong Main PSW Counting Area"}, "000C", "01"},
    {{"代码保护区", "Code Protecton Area"}, "000D", "08"},
    {{"一区密码区", "App Zone 1 PSW Area"}, "0015", "02"},
    {{"一区密码错误计数区", "Wrong App Zone 1 PSW Counting Area"}, "0017", "01"},
    {{"一区擦除密码区", "App Zone 1 Erase PSW Area"}, "0018", "02"},
    {{"一区擦除密码错误计数区", "App Zone 1 Wrong Erase PSW Counting Area"}, "001A", "01"},
    {{"应用区一", "App Zone 1"}, "001B", "80"},
    {{"二区密码区", "App Zone 2 PSW Area"}, "021B", "02"},
    {{"二区密码错误计数区", "Wrong App Zone 2 PSW Counting Area"}, "021D", "01"},
    {{"二区擦除密码区", "App Zone 2 Erase PSW Area"}, "021E", "02"},
    {{"二区擦除密码错误计数区", "App Zone 2 Wrong Erase PSW Counting Area"}, "0220", "01"},
    {{"应用区二", "App Zone 2"}, "0221", "80"},
    {{"三区密码区", "App Zone 3 PSW Area"}, "0421", "02"},
    {{"三区密码错误计数区", "Wrong App Zone 3 PSW Counting Area"}, "0423", "01"},
    {{"三区擦除密码区", "App Zone 3 Erase PSW Area"}, "0424", "02"},
    {{"三区擦除密码错误计数区", "App Zone 3 Wrong Erase PSW Counting Area"}, "0426", "01"},
    {{"应用区三", "App Zone 3"}, "0427", "80"},
    {{"四区密码区", "App Zone 4 PSW Area"}, "0627", "02"},
    {{"四区密码错误计数区", "Wrong App Zone 4 PSW Counting Area"}, "0629", "01"},
    {{"四区擦除密码区", "App Zone 4 Erase PSW Area"}, "062A", "02"},
    {{"四区擦除密码错误计数区", "App Zone 4 Wrong Erase PSW Counting Area"}, "062C", "01"},
    {{"应用区四", "App Zone 4"}, "062D", "80"},
    {{"测试区", "Test Area"}, "07F6", "02"},
    {{"熔丝区", "Fuse Area"}, "07F8", "07"},
    {{"最后地址区", "The Last Area"}, "07FF", "02"},
};
// clang-format on

template <std::size_t N>
AreaList list(const MemoryArea (&a)[N]) {
    return {a, N};
}

void fuse_entry(std::string& out, const char* name, std::uint8_t value, Lang lang) {
    if (value != '0' && value != '1') return;
    const bool fused = value == '0';
    out += name;
    out += fused ? " = 0x30, " : " = 0x31, ";
    if (lang == Lang::English)
        out += fused ? "fused" : "unfused";
    else
        out += fused ? "已熔断" : "未熔断";
    out += "\r\n\r\n";
}

}  // namespace

AreaList at88sc102_areas() {
    return list(kAt102);
}
AreaList at88sc1604_areas(bool equal_zones) {
    return equal_zones ? list(kAt1604Equal) : list(kAt1604Unequal);
}

std::string fuse_report(std::uint8_t fab, std::uint8_t cma, std::uint8_t per, Lang lang) {
    std::string out;
    fuse_entry(out, "FAB", fab, lang);
    fuse_entry(out, "CMA", cma, lang);
    fuse_entry(out, "PER", per, lang);
    return out;
}

}  // namespace vemo::texts
