// Texts both endurance tests and their pages show.
#pragma once

#include "texts/language.h"

namespace vemo::demo::test_text {

using vemo::texts::Pair;

inline constexpr Pair kErrorTitle{"Error", "Error"};
inline constexpr Pair kWarningTitle{"Warning", "Warning"};
inline constexpr Pair kCountRange{
    "请在\"设置次数\"文本框中, 输入正确的测试的次数\r\n\r\n有效值的范围(1-99999)",
    "Please input times to test in \"Set Count\" TextBox\r\n\r\nValid Range (1-99999)"};
inline constexpr Pair kMoveMagOk{"\"移动卡到读磁卡位置\"命令执行成功",
                                 "\"Move to Read Magcard Position\" command executed successfully"};
inline constexpr Pair kMoveGateOk{"\"移动卡到不夹卡位置\"命令执行成功",
                                  "\"Move to Noholding Position\" command executed successfully"};
inline constexpr Pair kFeedMagOk{"\"进卡并停卡到读磁卡位\"命令执行成功, 请从前端插入卡片",
                                 "\"Feed, Move to Read Magcard Position\" command executed "
                                 "successfully, please insert card from the front"};
inline constexpr Pair kReadOk{"读磁卡操作成功", "\"Read Magcard\"  command executed successfully"};
inline constexpr Pair kNoTrackOption{"不能得到轨道选项", "Cann't get the track option"};
inline constexpr Pair kWrongTrack{"错误轨道参数", "Wrong track parameter"};

}  // namespace vemo::demo::test_text
