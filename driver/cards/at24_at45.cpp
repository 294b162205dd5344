// AT24C01..AT24C64 serial EEPROM cards (Cm '>') and AT45DB041 flash cards (Cm '?') at the contact
// station.  Unlike the other command families, the reads, writes and the page commands report any
// failure to receive the reply as -1, and the reads clear the first four bytes of Data as soon as
// a reply has arrived, before it is examined.
#include "../api.h"
#include "memory_request.h"

using namespace vemo::link;
using namespace vemo::cards;

namespace {

constexpr unsigned char kAt24 = '>';
constexpr unsigned char kAt45 = '?';
constexpr std::size_t kPage = 264;
constexpr std::size_t kPageReadReply = 360;

// The reads, writes and page commands: any failure to receive the reply is -1.
constexpr Rules kCardData{.reply_capacity = kCardDataReply,
                          .receive_failure_reported_as_plain = true};
constexpr Rules kPageRead{.reply_capacity = kPageReadReply,
                          .receive_failure_reported_as_plain = true};
constexpr Rules kAt45Reset{.reply_capacity = kCardDataReply};

bool card_type(unsigned char type) {
    return in_range(type, '0', '6');
}

// CardType, the length's low byte, then the address (high, low): the length comes first; then
// `n` bytes of `data`.
RequestData at24_request(unsigned char type, int address, std::uint8_t length,
                         const unsigned char* data = nullptr, std::size_t n = 0) {
    Data head{type, length};
    append_address(head, address);
    return with_bytes(std::move(head), data, n);
}

// The page address (high, low), then `n` bytes of `data`.
RequestData page_request(int page, const unsigned char* data = nullptr, std::size_t n = 0) {
    Data head;
    append_address(head, page);
    return with_bytes(std::move(head), data, n);
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_AT24CXXRead(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char CardType,
                                           int Address, int Length, unsigned char* Data,
                                           char* CommRecord) {
    const auto length = static_cast<std::uint8_t>(Length & 0xFF);
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(Address) && card_type(CardType) && given(Data), kAt24, '0',
                    at24_request(CardType, Address, length), kCardData, copy_fixed(Data, length),
                    clear_head(Data));
}

VEMO_API int VEMO_STDCALL Vemo_AT24CXXWrite(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char CardType,
                                            int Address, int Length, const unsigned char* Data,
                                            char* CommRecord) {
    const auto length = static_cast<std::uint8_t>(Length & 0xFF);
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(Address) && card_type(CardType) && given(Data, length), kAt24, '1',
                    at24_request(CardType, Address, length, Data, length), kCardData);
}

VEMO_API int VEMO_STDCALL Vemo_AT45DB041Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kAt45, '0', {}}, kAt45Reset);
}

VEMO_API int VEMO_STDCALL Vemo_AT45DB041Read(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, int PageAddress,
                                             unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(PageAddress) && given(Data), kAt45, '1', page_request(PageAddress),
                    kPageRead, copy_fixed(Data, kPage), clear_head(Data));
}

VEMO_API int VEMO_STDCALL Vemo_AT45DB041Write(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int PageAddress,
                                              const unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(PageAddress) && given(Data), kAt45, '2',
                    page_request(PageAddress, Data, kPage), kCardData);
}

}  // extern "C"
