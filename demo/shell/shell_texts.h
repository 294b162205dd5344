// Texts of the main window, the port settings dialog and the connection procedure.  Formats are
// printf formats: %s the port name, %d the speed, %02d the device number (30 + address).
#pragma once

#include "texts/language.h"

namespace vemo::demo::text {

using vemo::texts::Pair;

// Main window.
inline constexpr Pair kCaption{"Vemo-3_v20231213 演示程序", "Vemo-3_v20231213 Demo"};
inline constexpr Pair kOpen{"打开串口", "OPEN"};
inline constexpr Pair kClose{"关闭串口", "CLOSE"};
inline constexpr Pair kExit{"退出程序", "EXIT"};
inline constexpr const char* kChineseRadio = "中文(Chinese)";
inline constexpr const char* kEnglishRadio = "English(英文)";
inline constexpr Pair kDeviceNumberGroup{"当前机器号", "Device Number"};
inline constexpr Pair kRecordLabel{"显示记录", "Display Record"};
inline constexpr Pair kSaveRecord{"保存记录", "Save Display"};
inline constexpr Pair kClearRecord{"清除记录", "Clear Display"};
inline constexpr Pair kPortLabel{"串口", "Port"};
inline constexpr Pair kVersionLabel{"版本", "Version"};
inline constexpr Pair kCmdStatusLabel{"命令状态", "Cmd Status"};
inline constexpr Pair kPortClosedValue{"关闭", "Close"};
inline constexpr Pair kVersionUnknown{"未知", "Unknown"};
inline constexpr Pair kHelpMenu{"帮助(&H)", "Help(&H)"};
inline constexpr const char* kAboutEntry = "About vemo-3 Demo(&A)...";

// Tabs, in their order.
inline constexpr Pair kTabs[6] = {
    {"控制命令", "Control Cmd"},
    {"读磁卡操作", "Read Magcard Cmd"},
    {"ISO15693卡操作", "ISO15693 Card Cmd"},
    {"接触式ICC", "Contacted ICC"},
    {"非接触式卡", "Non-Contacted Card"},
    {"卡片移动测试", "Movement Test"},
};

// About box (the same in both languages).
inline constexpr const char* kAboutCaption = "About W415 Demo";
inline constexpr const char* kAboutText = "ORVA-Vemo-3_V20191210";
inline constexpr const char* kAboutSecondLine =
    "Operators' program for the motorised card reader (Qt 6, Linux)";

// Port settings dialog.
inline constexpr Pair kSettingsCaption{"串口设置窗口", "Set Serial Port Form"};
inline constexpr Pair kPortField{"串口:", "Serial Port:"};
inline constexpr Pair kBaudField{"波特率:", "BaudRate:"};
inline constexpr Pair kDeviceField{"设备号:", "Device Number:"};
inline constexpr Pair kAddressMode{"设备带地址", "Device with Machine Address"};
inline constexpr Pair kAutoDetect{"使用自动检测功能", "Use auto-test machine"};
inline constexpr Pair kOk{"确认", "OK"};
inline constexpr Pair kCancel{"退出", "Cancel"};
inline constexpr Pair kNoSerialPort{
    "当前电脑\r\n\r\n均没有检测到串口\r\n\r\n[1]当前电脑的串口资源被其他程序占用, "
    "请关闭程序以释放资源\r\n\r\n[2]当前电脑串口已经损坏",
    "In current PC\r\n\r\nnot detected serial port\r\n\r\n[1]Serial port is occupied by other "
    "program, \r\n   to exit program, then release the serial port.\r\n\r\n[2]Make sure serial "
    "port can work normally."};

// Box titles.
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kInformationTitle = "Information";
inline constexpr Pair kMessageTitle{"提示", "Message"};

// Connection procedure.
inline constexpr Pair kOpenFailed{
    "打开串口失败\r\n\r\n[1]检查串口是否被占用\r\n\r\n[2]检查串口资源是否存在",
    "Open serial port failed!\r\n\r\n[1]Make sure serial port is not occupied by other "
    "program.\r\n\r\n[2]Make sure serial port is existing in your PC."};
// The line added to the open-failed box when the port is refused for lack of permission:
// the device and the group that may use it.
inline constexpr Pair kJoinGroup{
    "\r\n\r\n[3]没有使用 %s 的权限: 请把当前用户加入 \"%s\" 组 (sudo usermod -aG %s $USER), "
    "然后重新登录",
    "\r\n\r\n[3]No permission to use %s: join the group \"%s\" (sudo usermod -aG %s $USER) "
    "and log in again"};
inline constexpr Pair kCloseFailed{"关闭串口失败", "Close serial port failed!"};
inline constexpr Pair kDetectingAddr{"串口: %s 波特率: %d 机器号: %02d 正在检测机器...",
                                     "Serial Port: %s BaudRate: %d Device Number: %02d now "
                                     "detecting machine..."};
inline constexpr Pair kDetectingAddrOdd{"串口: %s 波特率: %d 机器号: %02d 正在检测机器......",
                                        "Serial Port: %s BaudRate: %d Device Number: %02d now "
                                        "detecting machine......"};
inline constexpr Pair kDetecting{"串口: %s 波特率: %d  正在检测机器...",
                                 "Serial Port: %s BaudRate: %d  now detecting machine..."};
inline constexpr Pair kDetectedBoxAddr{
    "串口: %s \r\n波特率: %d \r\n机器号: %02d    \r\n\r\n检测到机器连接",
    "Serial Port: %s \r\nBaudRate: %d \r\nDevice Number: %02d     \r\n\r\nmachine connection "
    "is detected."};
inline constexpr Pair kDetectedBox{
    "串口: %s \r\n波特率: %d \r\n    \r\n\r\n检测到机器连接",
    "Serial Port: %s \r\nBaudRate: %d \r\n     \r\n\r\nmachine connection is detected."};
inline constexpr Pair kDetectedBoxEnd{"\r\n\r\n单击中\"按钮\"进行联机通讯",
                                      "\r\n\r\nPlease click\"button\"to communicate with machine"};
inline constexpr Pair kDetectedStatusAddr{
    "串口: %s 波特率: %d 机器号: %02d    检测到机器连接",
    "Serial Port: %s BaudRate: %d Device Number: %02d     machine connection is detected."};
inline constexpr Pair kDetectedStatus{
    "串口: %s 波特率: %d    检测到机器连接",
    "Serial Port: %s BaudRate: %d     machine connection is detected."};
inline constexpr Pair kNotDetectedAddr{
    "当前串口: %s, \r\n波特率:     9600 bps\r\n           19200 bps\r\n           38400 "
    "bps\r\n           57600 bps\r\n机器号: \"30\" 到 \"37\"\r\n\r\n均没检测到机器\r\n\r\n"
    "[1]当前的串口号错误, 请确认串口号和串口是否被占用\r\n\r\n[2]通讯线或者是电源线没有连接"
    "\r\n\r\n[3]请确认机器是多机通讯(带地址)还是单机(不带地址)的版本",
    "Current serial port: %s, \r\nBaudRate:   9600 bps\r\n           19200 bps\r\n           "
    "38400 bps\r\n           57600 bps\r\nDevice Number: from \"30\" To \"37\"\r\n\r\ndetect "
    "machine connection failed\r\n\r\n[1]Wrong Serial Port, make sure current serial port "
    "Number is correct and not occupied by other program\r\n\r\n[2]Power Line or commnication "
    "line connect abnormally\r\n\r\n[3]Make sure machine is Single-Machine version or "
    "Multi-Machine Version"};
inline constexpr Pair kNotDetected{
    "当前串口: %s, \r\n波特率:     9600 bps\r\n           19200 bps\r\n           38400 "
    "bps\r\n\r\n均没检测到机器\r\n\r\n"
    "[1]当前的串口号错误, 请确认串口号和串口是否被占用\r\n\r\n[2]通讯线或者是电源线没有连接"
    "\r\n\r\n[3]请确认机器是多机通讯(带地址)还是单机(不带地址)的版本",
    "Current serial port: %s, \r\nBaudRate:   9600 bps\r\n           19200 bps\r\n           "
    "38400 bps\r\n\r\ndetect "
    "machine connection failed\r\n\r\n[1]Wrong Serial Port, make sure current serial port "
    "Number is correct and not occupied by other program\r\n\r\n[2]Power Line or commnication "
    "line connect abnormally\r\n\r\n[3]Make sure machine is Single-Machine version or "
    "Multi-Machine Version"};
inline constexpr Pair kDetectFailedStatus{"检测连接失败", "Detect machine connection failed"};
inline constexpr Pair kInitFailedAddr{
    "串口: %s, 波特率: %d, 机器号: %02d 没有检测到RV8连接",
    "Serial Port: %s, BaudRate: %d, Device number: %02d Machine initialized failed!"};
inline constexpr Pair kInitFailed{"串口: %s, 波特率: %d 没有检测到RV8连接",
                                  "Serial Port: %s, BaudRate: %d Machine initialized failed!"};
inline constexpr Pair kInitFailedHelp{
    "\r\n\r\n[1]确认机器电源为DC 24V, 电源指示灯亮(机器底部主板上)\r\n\r\n[2]确认串口线连接正常"
    "\r\n\r\n[3]确认串口号是正确的\r\n\r\n[4]若以上确认无误, 请尝试其他波特率或更换机器号连接"
    "\r\n\r\n[5]或者勾选上\"使用自动检测功能\", 检测机器\r\n",
    "\r\n\r\n[1]Make sure power is DC 24V and power LED is lighted\r\n\r\n[2]Make sure serial "
    "port can work normally\r\n\r\n[3]Make sure serial port chose correcttly\r\n\r\n[4]If you "
    "can confirm above condition has no problem\r\n   please try to use other Baud rate or "
    "change machine number\r\n\r\n[5]Or tick \"Use auto-test machine\" to check machine\r\n"};
inline constexpr Pair kInitOkAddr{
    "串口: %s, 波特率: %d, 机器号: %02d \r\n\r\n检测到RV8连接",
    "Serial Port: %s, BaudRate: %d, Device number: %02d \r\n\r\nMachine initialized "
    "successfully!"};
inline constexpr Pair kInitOk{"串口: %s, 波特率: %d\r\n\r\n检测到RV8连接",
                              "Serial Port: %s, BaudRate: %d\r\n\r\nMachine initialized "
                              "successfully!"};
inline constexpr Pair kPortClosed{"串口关闭", "Serial port closed"};
inline constexpr Pair kDeviceNumberChosen{
    "当前的设备号: %02d\r\n\r\n请确保您选择的设备号于主板上设置的设备号是一致的\r\n\r\n"
    "否则将无法通讯",
    "Current device number: %02d\r\n\r\nMake sure you chose device number the same as "
    "\r\n\r\nor else cann't communicate with machine"};

// While the command runner is busy with a page's command (%s: the button's caption).
inline constexpr Pair kCommandRunning{"命令执行中: %s ...", "Command running: %s ..."};
// Record save dialog.
inline constexpr const char* kSaveTitle = "Save Cummnunication record";
inline constexpr const char* kSaveFilter = "Text File(*.txt)";
inline constexpr Pair kSaveFailed{"保存记录失败: %s", "Save record failed: %s"};

}  // namespace vemo::demo::text
