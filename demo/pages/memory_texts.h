// Texts more than one memory-card page shows: captions and input messages.
#pragma once

#include "texts/language.h"

// A success text pair, written in a page's .cpp: the Chinese text, and the English operation
// name in double quotes followed by two spaces and "command executed successfully".
#define VEMO_MEMORY_OK(zh, en_operation)                          \
    vemo::texts::Pair {                                           \
        zh, "\"" en_operation "\"  command executed successfully" \
    }

namespace vemo::demo::memory_text {

using vemo::texts::Pair;

// Captions.
inline constexpr Pair kAddress{"地址", "Address"};
inline constexpr Pair kLength{"长度", "Length"};
inline constexpr Pair kPassword{"密码", "Password"};
inline constexpr Pair kPasswordType{"密码类型", "Password Type"};
inline constexpr Pair kReset{"复位", "Reset"};
inline constexpr Pair kReadData{"读数据", "Read Data"};
inline constexpr Pair kWriteData{"写数据", "Write Data"};
inline constexpr Pair kEraseData{"擦数据", "Erase Data"};
inline constexpr Pair kVerifyPassword{"验证密码", "Verify Password"};
inline constexpr Pair kModifyPassword{"修改密码", "Modify Password"};

// The three personalisation modes of the AT88SC102 and AT88SC1604, sent as '0' + index.
inline constexpr Pair kModes[3] = {
    {"伪个人化可恢复", "Fake Personalize(can recovery)"},
    {"退出伪个人化", "Exit fake Personalize"},
    {"真个人化不可恢复", "Real Personalize(cann't recovery)"},
};

// Input messages.
inline constexpr Pair kAddressWrong{
    "输入到地址框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n2个字节十六进制形式(如000A)",
    "Input wrong data in \"Address\" EditBox\r\n\r\nPlease input data (hexadeimal "
    "number)\r\n\r\nFor example: 0000"};
inline constexpr Pair kLengthWrong{
    "输入到长度框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n1个字节十六进制形式(如0A)",
    "Input wrong data in \"Length\" EditBox\r\n\r\nPlease input data (hexadeimal "
    "number)\r\n\r\nFor example: 0A"};
inline constexpr const char* kPasswordWrongEnglish =
    "Wrong Password data in  \"Password\"  TextBox \r\n\r\nPlease input 2 hexadecimal number in "
    "\"Password\" TextBox\r\n\r\nFor example: 4D2C";
// The SLE44xx pages' Chinese text names the box "秘密".
inline constexpr Pair kPasswordWrongSle{
    "错误的密码数据\r\n\r\n请在\"秘密\"文本框中输入2个十六进制数据\r\n\r\n例如: 4D2C",
    kPasswordWrongEnglish};
inline constexpr Pair kPasswordWrong{
    "错误的密码数据\r\n\r\n请在\"密码\"文本框中输入2个十六进制数据\r\n\r\n例如: 4D2C",
    kPasswordWrongEnglish};

}  // namespace vemo::demo::memory_text
