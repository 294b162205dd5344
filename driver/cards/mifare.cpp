// Mifare One S50 / S70 and Mifare UltraLight.  The S50 and S70 families are one description
// with their command byte and their sector limit as parameters; the unit runs the card protocol.
#include "../api.h"
#include "../link/reply_landing.h"

using namespace vemo::link;

namespace {

constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kCardIdMax = 10;  // ISO 14443 serial numbers: 4, 7 or 10 bytes
constexpr std::size_t kHaltReplyCapacity = 300;

// A Mifare One family: its command byte and its last sector.  Sectors from 32 on hold 16 blocks
// (the S70's large sectors), the others 4.
struct Classic {
    std::uint8_t cm;
    std::uint8_t last_sector;

    bool block_ok(std::uint8_t sector, std::uint8_t block) const {
        return sector <= last_sector && block <= (sector < 32 ? 3 : 15);
    }
    bool key_ok(std::uint8_t sector, std::uint8_t key_type) const {
        return sector <= last_sector && (key_type == '0' || key_type == '1');
    }
    // The absolute block number sent to the unit; the S70's large sectors start at 128 and the
    // number is kept to 8 bits.
    static std::uint8_t absolute(std::uint8_t sector, std::uint8_t block) {
        const unsigned n = sector < 32 ? sector * 4u + block : (sector + 8u) * 16u + block;
        return static_cast<std::uint8_t>(n & 0xFF);
    }
};

constexpr Classic kS50{';', 15};
constexpr Classic kS70{'<', 39};

// The absolute block `a`, then its 16-byte value block for the little-endian value `v`.
RequestData value_request(std::uint8_t a, const unsigned char* v) {
    return [a, v] {
        std::vector<std::uint8_t> b(1 + kBlockSize);
        b[0] = a;
        std::uint8_t* block = b.data() + 1;
        for (int i = 0; i < 4; ++i) {
            block[i] = v[i];
            block[4 + i] = static_cast<std::uint8_t>(~v[i]);
            block[8 + i] = v[i];
        }
        const auto na = static_cast<std::uint8_t>(~a);
        block[12] = a;
        block[13] = na;
        block[14] = a;
        block[15] = na;
        return b;
    };
}

int detect(const Classic& f, const Target& t) {
    return transact(t, true, {f.cm, '0', {}}, Rules{});
}

int card_id(const Classic& f, const Target& t, unsigned char* id) {
    return transact(t, given(id), {f.cm, '1', {}}, Rules{}, copy_reply_data(id, kCardIdMax));
}

int load_key(const Classic& f, const Target& t, std::uint8_t sector, std::uint8_t key_type,
             const unsigned char* key) {
    return transact(t, f.key_ok(sector, key_type) && given(key), f.cm, '2',
                    with_bytes({sector, key_type}, key, 6), Rules{});
}

int read_block(const Classic& f, const Target& t, std::uint8_t sector, std::uint8_t block,
               unsigned char* out) {
    return transact(t, f.block_ok(sector, block) && given(out),
                    {f.cm, '3', {Classic::absolute(sector, block)}}, Rules{},
                    copy_reply_data(out, kBlockSize));
}

int write_block(const Classic& f, const Target& t, std::uint8_t sector, std::uint8_t block,
                const unsigned char* in) {
    const std::uint8_t a = Classic::absolute(sector, block);
    return transact(t, f.block_ok(sector, block) && given(in), f.cm, '4',
                    with_bytes({a}, in, kBlockSize), Rules{});
}

int init_value(const Classic& f, const Target& t, std::uint8_t sector, std::uint8_t block,
               const unsigned char* value) {
    const std::uint8_t a = Classic::absolute(sector, block);
    return transact(t, f.block_ok(sector, block) && given(value), f.cm, '5',
                    value_request(a, value), Rules{});
}

// Increment ('6') and decrement ('7'): the 4 value bytes go as the caller gave them.
int change_value(const Classic& f, const Target& t, std::uint8_t pm, std::uint8_t sector,
                 std::uint8_t block, const unsigned char* value) {
    const std::uint8_t a = Classic::absolute(sector, block);
    return transact(t, f.block_ok(sector, block) && given(value), f.cm, pm,
                    with_bytes({a}, value, 4), Rules{});
}

int halt(const Classic& f, const Target& t) {
    return transact(t, true, {f.cm, '8', {}}, Rules{.reply_capacity = kHaltReplyCapacity});
}

// The unit's EEPROM.  A read does not clear the output; more bytes than asked is -109.
int eeprom_read(const Classic& f, const Target& t, std::uint8_t high, std::uint8_t low,
                std::uint8_t length, unsigned char* out) {
    return transact(t, given(out, length), {f.cm, '9', {high, low, length}}, Rules{},
                    copy_reply_data_uncleared(out, length));
}

int eeprom_write(const Classic& f, const Target& t, std::uint8_t high, std::uint8_t low,
                 std::uint8_t length, const unsigned char* in) {
    return transact(t, given(in, length), f.cm, ':', with_bytes({high, low, length}, in, length),
                    Rules{});
}

int import_key(const Classic& f, const Target& t, std::uint8_t high, std::uint8_t low) {
    return transact(t, true, {f.cm, ';', {high, low}}, Rules{});
}

}  // namespace

extern "C" {

// ---- S50 -----------------------------------------------------------------------------------

VEMO_API int VEMO_STDCALL Vemo_S50DetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, char* CommRecord) {
    return detect(kS50, {ComHandle, UseAddr, MacAddr, CommRecord});
}

VEMO_API int VEMO_STDCALL Vemo_S50GetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* CardID,
                                            char* CommRecord) {
    return card_id(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, CardID);
}

VEMO_API int VEMO_STDCALL Vemo_S50LoadSecKey(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char KeyType, const unsigned char* Key,
                                             char* CommRecord) {
    return load_key(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, Sector, KeyType, Key);
}

VEMO_API int VEMO_STDCALL Vemo_S50ReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, unsigned char* Data,
                                            char* CommRecord) {
    return read_block(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, Sector, Block, Data);
}

VEMO_API int VEMO_STDCALL Vemo_S50WriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char Block, const unsigned char* Data,
                                             char* CommRecord) {
    return write_block(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, Sector, Block, Data);
}

VEMO_API int VEMO_STDCALL Vemo_S50InitValue(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord) {
    return init_value(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, Sector, Block, Value);
}

VEMO_API int VEMO_STDCALL Vemo_S50Increment(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord) {
    return change_value(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, '6', Sector, Block, Value);
}

VEMO_API int VEMO_STDCALL Vemo_S50Decrement(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord) {
    return change_value(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, '7', Sector, Block, Value);
}

VEMO_API int VEMO_STDCALL Vemo_S50Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                       unsigned char MacAddr, char* CommRecord) {
    return halt(kS50, {ComHandle, UseAddr, MacAddr, CommRecord});
}

VEMO_API int VEMO_STDCALL Vemo_S50ReadEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char AddrHigh,
                                             unsigned char AddrLow, unsigned char Length,
                                             unsigned char* Data, char* CommRecord) {
    return eeprom_read(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, AddrHigh, AddrLow, Length,
                       Data);
}

VEMO_API int VEMO_STDCALL Vemo_S50WriteEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char AddrHigh,
                                              unsigned char AddrLow, unsigned char Length,
                                              const unsigned char* Data, char* CommRecord) {
    return eeprom_write(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, AddrHigh, AddrLow, Length,
                        Data);
}

VEMO_API int VEMO_STDCALL Vemo_S50ImportPswFromEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char AddrHigh,
                                                      unsigned char AddrLow, char* CommRecord) {
    return import_key(kS50, {ComHandle, UseAddr, MacAddr, CommRecord}, AddrHigh, AddrLow);
}

// ---- S70 -----------------------------------------------------------------------------------

VEMO_API int VEMO_STDCALL Vemo_S70DetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, char* CommRecord) {
    return detect(kS70, {ComHandle, UseAddr, MacAddr, CommRecord});
}

VEMO_API int VEMO_STDCALL Vemo_S70GetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* CardID,
                                            char* CommRecord) {
    return card_id(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, CardID);
}

VEMO_API int VEMO_STDCALL Vemo_S70LoadSecKey(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char KeyType, const unsigned char* Key,
                                             char* CommRecord) {
    return load_key(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, Sector, KeyType, Key);
}

VEMO_API int VEMO_STDCALL Vemo_S70ReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, unsigned char* Data,
                                            char* CommRecord) {
    return read_block(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, Sector, Block, Data);
}

VEMO_API int VEMO_STDCALL Vemo_S70WriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char Block, const unsigned char* Data,
                                             char* CommRecord) {
    return write_block(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, Sector, Block, Data);
}

VEMO_API int VEMO_STDCALL Vemo_S70InitValue(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord) {
    return init_value(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, Sector, Block, Value);
}

VEMO_API int VEMO_STDCALL Vemo_S70Increment(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord) {
    return change_value(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, '6', Sector, Block, Value);
}

VEMO_API int VEMO_STDCALL Vemo_S70Decrement(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord) {
    return change_value(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, '7', Sector, Block, Value);
}

VEMO_API int VEMO_STDCALL Vemo_S70Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                       unsigned char MacAddr, char* CommRecord) {
    return halt(kS70, {ComHandle, UseAddr, MacAddr, CommRecord});
}

VEMO_API int VEMO_STDCALL Vemo_S70ReadEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char AddrHigh,
                                             unsigned char AddrLow, unsigned char Length,
                                             unsigned char* Data, char* CommRecord) {
    return eeprom_read(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, AddrHigh, AddrLow, Length,
                       Data);
}

VEMO_API int VEMO_STDCALL Vemo_S70WriteEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char AddrHigh,
                                              unsigned char AddrLow, unsigned char Length,
                                              const unsigned char* Data, char* CommRecord) {
    return eeprom_write(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, AddrHigh, AddrLow, Length,
                        Data);
}

VEMO_API int VEMO_STDCALL Vemo_S70ImportPswFromEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char AddrHigh,
                                                      unsigned char AddrLow, char* CommRecord) {
    return import_key(kS70, {ComHandle, UseAddr, MacAddr, CommRecord}, AddrHigh, AddrLow);
}

// ---- UltraLight ----------------------------------------------------------------------------

VEMO_API int VEMO_STDCALL Vemo_ULDetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {'=', '0', {}}, Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_ULGetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char* CardID,
                                           char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(CardID), {'=', '1', {}},
                    Rules{}, copy_reply_data(CardID, kCardIdMax));
}

VEMO_API int VEMO_STDCALL Vemo_ULReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Page,
                                           unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, Page <= 15 && given(Data),
                    {'=', '2', {Page}}, Rules{}, copy_reply_data(Data, kBlockSize));
}

VEMO_API int VEMO_STDCALL Vemo_ULWriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Page,
                                            const unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, Page <= 15 && given(Data), '=', '3',
                    with_bytes({Page}, Data, kBlockSize), Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_ULHalt(VemoHandle ComHandle, unsigned char UseAddr,
                                      unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {'=', '4', {}}, Rules{});
}

}  // extern "C"
