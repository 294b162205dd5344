#include "status_word_text.h"

#include <cstdio>

namespace vemo::texts {
namespace {

struct Fixed {
    std::uint16_t sw;
    Pair text;
};

// Words with a fixed meaning.
const Fixed kFixed[] = {
    {0x9000, {"正常处理", "Normal processing"}},
    {0x6200, {"警告: 非易失存储器状态未变", "Warning: non-volatile memory unchanged"}},
    {0x6281, {"警告: 返回的数据可能有错", "Warning: part of the returned data may be corrupted"}},
    {0x6282,
     {"警告: 文件或记录结束前已读完", "Warning: end of file or record reached before Le bytes"}},
    {0x6283, {"警告: 所选文件已失效", "Warning: selected file deactivated"}},
    {0x6284, {"警告: 文件控制信息格式不符", "Warning: file control information not formatted"}},
    {0x6285, {"警告: 所选文件处于终止状态", "Warning: selected file in termination state"}},
    {0x6286, {"警告: 传感器无数据", "Warning: no input data available from a sensor"}},
    {0x6300,
     {"警告: 非易失存储器已改变 (认证失败)",
      "Warning: non-volatile memory changed (authentication failed)"}},
    {0x6381, {"警告: 文件已写满", "Warning: file filled up by the last write"}},
    {0x6400, {"执行错误: 非易失存储器状态未变", "Execution error: non-volatile memory unchanged"}},
    {0x6401,
     {"执行错误: 需要外部立即响应", "Execution error: immediate response required by the card"}},
    {0x6500, {"执行错误: 非易失存储器已改变", "Execution error: non-volatile memory changed"}},
    {0x6581, {"执行错误: 存储器故障", "Execution error: memory failure"}},
    {0x6700, {"长度错误", "Wrong length"}},
    {0x6800, {"不支持CLA中的功能", "Functions in CLA not supported"}},
    {0x6881, {"不支持逻辑通道", "Logical channel not supported"}},
    {0x6882, {"不支持安全报文", "Secure messaging not supported"}},
    {0x6883, {"链接中的最后一条命令未到", "Last command of the chain expected"}},
    {0x6884, {"不支持命令链接", "Command chaining not supported"}},
    {0x6900, {"命令不允许", "Command not allowed"}},
    {0x6981, {"命令与文件结构不相容", "Command incompatible with file structure"}},
    {0x6982, {"不满足安全状态", "Security status not satisfied"}},
    {0x6983, {"认证方法被锁定", "Authentication method blocked"}},
    {0x6984, {"引用数据无效", "Reference data not usable"}},
    {0x6985, {"不满足使用条件", "Conditions of use not satisfied"}},
    {0x6986, {"命令不允许 (无当前EF)", "Command not allowed (no current EF)"}},
    {0x6987, {"缺少安全报文数据对象", "Expected secure messaging data objects missing"}},
    {0x6988, {"安全报文数据对象不正确", "Incorrect secure messaging data objects"}},
    {0x6A00, {"P1 P2 错误", "Wrong parameters P1-P2"}},
    {0x6A80, {"数据域参数不正确", "Incorrect parameters in the command data field"}},
    {0x6A81, {"不支持此功能", "Function not supported"}},
    {0x6A82, {"文件或应用未找到", "File or application not found"}},
    {0x6A83, {"记录未找到", "Record not found"}},
    {0x6A84, {"文件中存储空间不足", "Not enough memory space in the file"}},
    {0x6A85, {"Lc 与 TLV 结构不符", "Nc inconsistent with TLV structure"}},
    {0x6A86, {"P1 P2 参数不正确", "Incorrect parameters P1-P2"}},
    {0x6A87, {"Lc 与 P1 P2 不符", "Nc inconsistent with parameters P1-P2"}},
    {0x6A88, {"引用数据或引用的数据未找到", "Referenced data or reference data not found"}},
    {0x6A89, {"文件已存在", "File already exists"}},
    {0x6A8A, {"DF 名称已存在", "DF name already exists"}},
    {0x6B00, {"参数错误 (偏移超出文件)", "Wrong parameters P1-P2 (offset outside the file)"}},
    {0x6D00, {"指令码不支持或无效", "Instruction code not supported or invalid"}},
    {0x6E00, {"类别不支持", "Class not supported"}},
    {0x6F00, {"无精确诊断", "No precise diagnosis"}},
};

std::string printf_text(const char* format, unsigned a, unsigned b, unsigned c) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

}  // namespace

std::string status_word_text(std::uint8_t sw1, std::uint8_t sw2, Lang lang) {
    const bool en = lang == Lang::English;
    const unsigned sw = static_cast<unsigned>(sw1) << 8 | sw2;
    const std::string head = printf_text("%02X %02X: ", sw1, sw2, 0);
    for (const Fixed& f : kFixed)
        if (f.sw == sw) return head + f.text.in(lang);
    // Words whose SW2 carries a count.
    if (sw1 == 0x61)
        return head + printf_text(en ? "%u more bytes available (GET RESPONSE)"
                                     : "还有 %u 字节响应数据 (取响应)",
                                  sw2 ? sw2 : 256u, 0, 0);
    if (sw1 == 0x6C)
        return head + printf_text(en ? "Wrong Le: %u bytes available" : "Le 错误: 实际长度 %u 字节",
                                  sw2 ? sw2 : 256u, 0, 0);
    if (sw1 == 0x63 && (sw2 & 0xF0) == 0xC0)
        return head +
               printf_text(en ? "Verification failed, %u tries left" : "校验失败, 还可再试 %u 次",
                           sw2 & 0x0Fu, 0, 0);
    if (sw1 == 0x9F)
        return head + printf_text(en ? "%u bytes of response available" : "有 %u 字节响应数据",
                                  sw2 ? sw2 : 256u, 0, 0);
    // Otherwise the group of SW1.
    switch (sw1) {
        case 0x62:
            return head +
                   (en ? "Warning: non-volatile memory unchanged" : "警告: 非易失存储器状态未变");
        case 0x63:
            return head +
                   (en ? "Warning: non-volatile memory changed" : "警告: 非易失存储器已改变");
        case 0x64:
            return head + (en ? "Execution error: non-volatile memory unchanged"
                              : "执行错误: 非易失存储器状态未变");
        case 0x65:
            return head + (en ? "Execution error: non-volatile memory changed"
                              : "执行错误: 非易失存储器已改变");
        case 0x66:
            return head + (en ? "Security-related issue" : "安全相关错误");
        case 0x68:
            return head + (en ? "Functions in CLA not supported" : "不支持CLA中的功能");
        case 0x69:
            return head + (en ? "Command not allowed" : "命令不允许");
        case 0x6A:
            return head + (en ? "Wrong parameters P1-P2" : "P1 P2 错误");
    }
    return head + (en ? "Unknown status word" : "未知状态字");
}

std::string response_status_text(const std::uint8_t* response, std::size_t size, Lang lang) {
    if (size < 2)
        return lang == Lang::English ? "The response holds no status word" : "响应中没有状态字";
    return status_word_text(response[size - 2], response[size - 1], lang);
}

}  // namespace vemo::texts
