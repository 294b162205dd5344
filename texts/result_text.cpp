#include "result_text.h"

#include <cstdio>

namespace vemo::texts {
namespace {

struct Entry {
    int code;
    Pair text;
};

// Entries whose Chinese text serves both languages carry it twice.
const Entry kTable[] = {
    {0x00,
     {"命令执行失败, 错误代码: 0x00, 错误信息: 未定义的命令",
      "Command failed, Error code: 0x00, Information: Undefined command"}},
    {0x01,
     {"命令执行失败, 错误代码: 0x01, 错误信息: 命令参数错误",
      "Command failed, Error code: 0x01, Information: Command parameter wrong"}},
    {0x02,
     {"命令执行失败, 错误代码: 0x02, 错误信息: 命令数据错误",
      "Command failed, Error code: 0x02, Information: Command data wrong"}},
    {0x03,
     {"命令执行失败, 错误代码: 0x03, 错误信息: 命令不能执行",
      "Command failed, Error code: 0x03, Information: Command cannot be executed"}},
    {0x04,
     {"命令执行失败, 错误代码: 0x04, 错误信息: 命令执行失败",
      "Command failed, Error code: 0x04, Information: Command execution fails"}},
    {0x05,
     {"发卡箱空，请及时添加卡片！",
      "Command failed, Error code: 0x05, Information: Card Box Empty"}},
    {0x06,
     {"回收卡箱已满，请及时取出卡片！",
      "Command failed, Error code: 0x05, Information: Recycle Box Full"}},
    {0x07,
     {"发卡箱已满，请及时取出卡片！",
      "Command failed, Error code: 0x05, Information: Card Box Full"}},
    {0x0A,
     {"命令执行失败, 错误代码: 0x0a, 错误信息: 卡片堵塞",
      "Command failed, Error code: 0x0a, Information: Card blocked"}},
    {0x0B,
     {"命令执行失败, 错误代码: 0x0b, 错误信息: 打开闸门失败",
      "Command failed, Error code: 0x0b, Information: Opening shutter fails"}},
    {0x0C,
     {"命令执行失败, 错误代码: 0x0c, 错误信息: 有长卡",
      "Command failed, Error code: 0x0c, Information: Have long card"}},
    {0x0D,
     {"命令执行失败, 错误代码: 0x0d, 错误信息: 有短卡",
      "Command failed, Error code: 0x0d, Information: Have short card"}},
    {0x21,
     {"命令执行失败, 错误代码: 0x21, 错误信息: CPU卡复位失败",
      "Command failed, Error code: 0x21, Information: CPU card reset fails"}},
    {0x22,
     {"命令执行失败, 错误代码: 0x22, 错误信息: T=0的CPU卡片命令执行失败",
      "Command failed, Error code: 0x22, Information: T=0 CPU card command execution fails"}},
    {0x23,
     {"命令执行失败, 错误代码: 0x23, 错误信息: T=1的CPU卡片容量请求失败",
      "Command failed, Error code: 0x23, Information: T=1 CPU card capacity request fails"}},
    {0x24,
     {"命令执行失败, 错误代码: 0x24, 错误信息: T=1的CPU卡片命令执行失败",
      "Command failed, Error code: 0x24, Information: T=1 CPU card command execution fails"}},
    {0x30,
     {"命令执行失败, 错误代码: 0x30, 错误信息: SAM卡复位失败",
      "Command failed, Error code: 0x30, Information: SAM card reset fails"}},
    {0x31,
     {"命令执行失败, 错误代码: 0x31, 错误信息: T=0的SAM卡片命令执行失败",
      "Command failed, Error code: 0x31, Information: T=0 SAM card command execution fails"}},
    {0x32,
     {"命令执行失败, 错误代码: 0x32, 错误信息: T=1的SAM卡片容量请求失败",
      "Command failed, Error code: 0x32, Information: T=1 SAM card capacity request fails"}},
    {0x33,
     {"命令执行失败, 错误代码: 0x33, 错误信息: T=1的SAM卡片命令执行失败",
      "Command failed, Error code: 0x33, Information: T=1 SAM card command execution fails"}},
    {0x90, {"卡不支持这个命令", "卡不支持这个命令"}},
    {0x91, {"命令格式有错误", "命令格式有错误"}},
    {0x92, {"命令的FLAG参数中，不支持OPTION 模式", "命令的FLAG参数中，不支持OPTION 模式"}},
    {0x93, {"操作的BLOCK不存在", "操作的BLOCK不存在"}},
    {0x94, {"操作的对象已经被锁定，不能进行修", "操作的对象已经被锁定，不能进行修"}},
    {0x95, {"锁定操作不成功", "锁定操作不成功"}},
    {0x96, {"写操作不成功", "写操作不成功"}},
    {-101,
     {"命令执行失败, 错误代码: -101, 错误信息: 串口未打开, 请先\"打开串口\"",
      "Command failed, Error code: -101, Information: Serial port is closed, plese click "
      "\"OPEN\" button"}},
    {-102,
     {"命令执行失败, 错误代码: -102, 错误信息: 串口参数设置出错",
      "Command failed, Error code: -102, Information: Serial port parameter set failed"}},
    {-103,
     {"命令执行失败, 错误代码: -103, 错误信息: 串口读数据错误",
      "Command failed, Error code: -103, Information: Serial port receive data wrong"}},
    {-104,
     {"命令执行失败, 错误代码: -104, 错误信息: 串口写数据错误",
      "Command failed, Error code: -104, Information: Serial port transmit data wrong"}},
    {-105,
     {"命令执行失败, 错误代码: -105, 错误信息: 串口的ACK数据包超时",
      "Command failed, Error code: -105, Information: ACK packet timeout"}},
    {-106,
     {"命令执行失败, 错误代码: -106, 错误信息: 串口的Eot数据包超时",
      "Command failed, Error code: -106, Information: Eot packet timeout"}},
    {-107,
     {"命令执行失败, 错误代码: -107, 错误信息: 串口的流程最后一包数据超时",
      "Command failed, Error code: -107, Information: The last packet timeout"}},
    {-108,
     {"命令执行失败, 错误代码: -108, 错误信息: 串口接收的错误包头 != STX",
      "Command failed, Error code: -108, Information: Data packet head != STX"}},
    {-109,
     {"命令执行失败, 错误代码: -109, 错误信息: 串口接收的数据包的包长错误",
      "Command failed, Error code: -109, Information: The packet length wrong"}},
    {-110,
     {"命令执行失败, 错误代码: -110, 错误信息: BCC 校验错误",
      "Command failed, Error code: -110, Information:  Wrong BCC Value"}},
    {-201,
     {"命令执行失败, 错误代码: -201, 错误信息: 传入函数的参数错误或未定义命令",
      "Command failed, Error code: -201, Information: Wrong parameter or Undefine Command"}},
    {-202,
     {"命令执行失败, 错误代码: -202, 错误信息: 关闭串口操作错误",
      "Command failed, Error code: -202, Information: Close Serial port failed"}},
    {-998,
     {"命令执行失败, 错误代码: -998, 错误信息: 端口缓冲区大小设置出错",
      "Command failed, Error code: -998, Information: Serial port buffer set wrong"}},
    {-999,
     {"命令执行失败, 错误代码: -999, 错误信息: 端口读写超时设置出错",
      "Command failed, Error code: -999, Information: Send command timeout"}},
};

}  // namespace

std::string result_text(int code, Lang lang) {
    for (const Entry& e : kTable)
        if (e.code == code) return e.text.in(lang);
    char buf[128];
    const unsigned value = static_cast<unsigned>(code);
    if (lang == Lang::English)
        std::snprintf(buf, sizeof buf,
                      "Command failed, Error code: 0x%02X, undefined in error code list", value);
    else
        std::snprintf(buf, sizeof buf, "命令执行失败, 错误代码: 0x%02X, 命令列表,中未定义此值",
                      value);
    return buf;
}

}  // namespace vemo::texts
