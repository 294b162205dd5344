#include "pcsc_text.h"

#include <cstdio>

namespace vemo::texts {

const char* pcsc_hint_text(PcscHint hint, Lang lang) {
    static constexpr Pair kNoLibrary{
        "未安装PC/SC库 libpcsclite: 请安装 pcscd 和 libpcsclite1",
        "The PC/SC library libpcsclite is not installed: install pcscd and libpcsclite1"};
    static constexpr Pair kNoService{
        "pcscd 未运行: 请启动它 (sudo systemctl start pcscd, 或 sudo pcscd)",
        "pcscd is not running: start it (sudo systemctl start pcscd, or sudo pcscd)"};
    static constexpr Pair kNoReader{
        "pcscd 没有读卡器: 请连接读卡器, 或安装 vsmartcard-vpcd 后重启 pcscd",
        "pcscd has no reader: plug one in, or install vsmartcard-vpcd and restart pcscd"};
    static constexpr Pair kReaderGone{"该读卡器已不存在: 请刷新读卡器列表",
                                      "The reader is gone: refresh the reader list"};
    static constexpr Pair kNoCard{
        "读卡器中没有卡: 请把卡移到IC卡位置并打开PCSC接口",
        "No card in the reader: move the card to the IC card position and open the PCSC "
        "interface"};
    static constexpr Pair kCardRemoved{
        "卡已被移走 (卡离开IC卡位置或PCSC接口已关闭): 请重新打开读卡器",
        "The card was removed (it left the IC card position or the PCSC interface was closed): "
        "connect again"};
    static constexpr Pair kNoAnswer{
        "卡或读卡器没有应答 (卡可能已离开读卡器): 请重新打开读卡器",
        "The card or reader did not answer (the card may have left the reader): connect again"};
    static constexpr Pair kCardReset{"卡已被其他程序复位: 请重新打开读卡器",
                                     "Another program reset the card: connect again"};
    static constexpr Pair kNotConnected{"读卡器未打开: 请先打开读卡器",
                                        "No reader is connected: connect first"};
    static constexpr Pair kNotAnswering{
        "pcscd 无应答 (已停止或挂起): 请重启它 (sudo systemctl restart pcscd)",
        "pcscd is stopped or hung: restart it (sudo systemctl restart pcscd)"};
    switch (hint) {
        case PcscHint::None:
            return "";
        case PcscHint::NoLibrary:
            return kNoLibrary.in(lang);
        case PcscHint::NoService:
            return kNoService.in(lang);
        case PcscHint::NoReader:
            return kNoReader.in(lang);
        case PcscHint::ReaderGone:
            return kReaderGone.in(lang);
        case PcscHint::NoCard:
            return kNoCard.in(lang);
        case PcscHint::CardRemoved:
            return kCardRemoved.in(lang);
        case PcscHint::NoAnswer:
            return kNoAnswer.in(lang);
        case PcscHint::CardReset:
            return kCardReset.in(lang);
        case PcscHint::NotConnected:
            return kNotConnected.in(lang);
        case PcscHint::NotAnswering:
            return kNotAnswering.in(lang);
    }
    return "";
}

std::string pcsc_protocol_text(unsigned long protocol) {
    if (protocol == 1) return "T=0";
    if (protocol == 2) return "T=1";
    char buf[32];
    std::snprintf(buf, sizeof buf, "protocol 0x%lX", protocol);
    return buf;
}

}  // namespace vemo::texts
