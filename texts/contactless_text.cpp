#include "contactless_text.h"

#include <cstdio>

#include "driver/api.h"
#include "result_text.h"

namespace vemo::texts {
namespace {

struct CardError {
    std::uint8_t code;
    Pair text;
};

const CardError kCardErrors[] = {
    {0x01,
     {"不支持该命令,15693错误代码\"0x01\"!",
      "The card does not support the command, ISO 15693 error code \"0x01\"!"}},
    {0x02,
     {"命令不能被识别,15693错误代码\"0x02\"!",
      "The command is not recognised, ISO 15693 error code \"0x02\"!"}},
    {0x03,
     {"不支持命令选项,15693错误代码\"0x03\"!",
      "The command option is not supported, ISO 15693 error code \"0x03\"!"}},
    {0x0F,
     {"无错误信息或规定的错误码不支持该错误,请查看卡片信息或安全位,15693错误代码\"0x0F\"!",
      "Unknown error, see the card information or the security status, ISO 15693 error "
      "code \"0x0F\"!"}},
    {0x10,
     {"规定块不可用（不存在）,15693错误代码\"0x10\"!",
      "The block is not available (does not exist), ISO 15693 error code \"0x10\"!"}},
    {0x11,
     {"规定块被锁，因此不能被再锁,15693错误代码\"0x11\"!",
      "The block is already locked and cannot be locked again, ISO 15693 error code "
      "\"0x11\"!"}},
    {0x12,
     {"规定块被锁，其内容不能改变,15693错误代码\"0x12\"!",
      "The block is locked, its content cannot change, ISO 15693 error code \"0x12\"!"}},
    {0x13,
     {"规定块没有被成功编程,15693错误代码\"0x13\"!",
      "The block was not programmed, ISO 15693 error code \"0x13\"!"}},
    {0x14,
     {"规定块没有被成功锁定,15693错误代码\"0x14\"!",
      "The block was not locked, ISO 15693 error code \"0x14\"!"}},
};

}  // namespace

std::string iso15693_error_text(std::uint8_t code, Lang lang) {
    for (const CardError& e : kCardErrors)
        if (e.code == code) return e.text.in(lang);
    char buf[96];
    std::snprintf(buf, sizeof buf,
                  lang == Lang::English ? "Undefined error, ISO 15693 error code \"0x%02x\"!"
                                        : "未定义的错误,15693错误代码\"0x%02x\"!",
                  code);
    return buf;
}

std::string iso15693_result_text(int result, Lang lang) {
    if (result >= VEMO_ISO15693_ERROR_BASE)
        return iso15693_error_text(static_cast<std::uint8_t>(result - VEMO_ISO15693_ERROR_BASE),
                                   lang);
    return result_text(result, lang);
}

std::string iso15693_info_text(const std::uint8_t* info, Lang lang) {
    char uid[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(uid + 2 * i, 3, "%02X", info[2 + i]);
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  lang == Lang::English
                      ? "Card information:\r\nFlags 1: %02x\r\nFlags 2: %02x\r\nUID: %s\r\n"
                        "DSFID: %02x\r\nAFI: %02x\r\nOther 3 bytes: %02x %02x %02x"
                      : "卡片信息：\r\n标志字节1：%02x\r\n标志字节2：%02x\r\nUID：%s\r\n"
                        "DSFID: %02x\r\nAFI: %02x\r\n3字节其它信息： %02x %02x %02x",
                  info[0], info[1], uid, info[10], info[11], info[12], info[13], info[14]);
    return buf;
}

}  // namespace vemo::texts
