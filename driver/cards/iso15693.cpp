// ISO 15693 vicinity cards.  Frames never carry an address byte; each request opens with the
// ISO 15693 request flags (high data rate, and the address flag when the UID follows); a card's
// own error code comes back as 256 + code.
#include <algorithm>

#include "../api.h"
#include "../link/reply_landing.h"

using namespace vemo::link;

namespace {

constexpr std::uint8_t kCm = 'H';
constexpr std::uint8_t kHighDataRate = 0x02;
constexpr std::uint8_t kAddressed = 0x20;
constexpr std::size_t kUidSize = 8;
constexpr std::size_t kInfoSize = 15;
constexpr std::size_t kBlockSize = 4;
constexpr std::size_t kBlockReadCapacity = 3000;

Rules family_rules(std::size_t capacity) {
    return Rules{
        .reply_capacity = capacity, .status = StatusRule::Iso15693, .never_addressed = true};
}

Target target(VemoHandle handle, char* record) {
    return {handle, 0, 0, record};
}

// The flags byte, the UID when the card is addressed by it, `rest`, then `n` bytes of `tail`.
RequestData request_data(std::uint8_t use_uid, const unsigned char* uid,
                         std::vector<std::uint8_t> rest = {}, const unsigned char* tail = nullptr,
                         std::size_t n = 0) {
    return [=] {
        const std::uint8_t flags = use_uid ? kHighDataRate | kAddressed : kHighDataRate;
        // Room reserved first: growing a one-byte vector by the inserts below makes GCC 12 warn
        // falsely (-Warray-bounds) of the copy of that byte.
        std::vector<std::uint8_t> data;
        data.reserve(1 + kUidSize + rest.size() + n);
        data.push_back(flags);
        if (use_uid) data.insert(data.end(), uid, uid + kUidSize);
        data.insert(data.end(), rest.begin(), rest.end());
        if (n) data.insert(data.end(), tail, tail + n);
        return data;
    };
}

// The UID a request carries when the card is addressed by it.
bool uid_given(std::uint8_t use_uid, const unsigned char* uid) {
    return !use_uid || given(uid, kUidSize);
}

int command(const Target& t, bool inputs_valid, std::uint8_t pm, const RequestData& data,
            const PositiveHandler& on_positive = {}, std::size_t capacity = 30) {
    return transact(t, inputs_valid, kCm, pm, data, family_rules(capacity), on_positive);
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_15693GetUid(VemoHandle ComHandle, unsigned char* Uid,
                                           char* CommRecord) {
    return command(target(ComHandle, CommRecord), given(Uid), '0', {},
                   copy_reply_prefix(Uid, kUidSize));
}

VEMO_API int VEMO_STDCALL Vemo_15693ReadData(VemoHandle ComHandle, unsigned char UseUid,
                                             const unsigned char* Uid, unsigned char StartBlock,
                                             unsigned char BlockCount, unsigned char* Data,
                                             unsigned char* Count, char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    const std::size_t limit = std::max<std::size_t>(4, kBlockSize * BlockCount);
    return command(t, uid_given(UseUid, Uid) && given(Data) && given(Count), '1',
                   request_data(UseUid, Uid, {StartBlock, BlockCount}),
                   copy_data_then_count(Data, limit, Count), kBlockReadCapacity);
}

VEMO_API int VEMO_STDCALL Vemo_15693WriteData(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, unsigned char StartBlock,
                                              unsigned char BlockCount, const unsigned char* Data,
                                              unsigned char* Count, char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    const RequestData data =
        request_data(UseUid, Uid, {StartBlock, BlockCount}, Data, kBlockSize * BlockCount);
    const bool valid =
        uid_given(UseUid, Uid) && given(Data, kBlockSize * BlockCount) && given(Count);
    return command(t, valid, '2', data, store_first(Count));
}

VEMO_API int VEMO_STDCALL Vemo_15693ChooseCard(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    return command(t, uid_given(UseUid, Uid), '3', request_data(UseUid, Uid));
}

VEMO_API int VEMO_STDCALL Vemo_15693GetMessage(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, unsigned char* Info,
                                               char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    return command(t, uid_given(UseUid, Uid) && given(Info), '4', request_data(UseUid, Uid),
                   copy_reply_prefix(Info, kInfoSize));
}

VEMO_API int VEMO_STDCALL Vemo_15693ReadSafeBit(VemoHandle ComHandle, unsigned char UseUid,
                                                const unsigned char* Uid, unsigned char StartBlock,
                                                unsigned char BlockCount, unsigned char* Count,
                                                unsigned char* Data, char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    // One security status byte per block.
    const std::size_t limit = std::max<std::size_t>(4, BlockCount);
    return command(t, uid_given(UseUid, Uid) && given(Count) && given(Data), '5',
                   request_data(UseUid, Uid, {StartBlock, BlockCount}),
                   copy_data_then_count(Data, limit, Count), kBlockReadCapacity);
}

VEMO_API int VEMO_STDCALL Vemo_15693WriteDSFID(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, unsigned char Dsfid,
                                               char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    return command(t, uid_given(UseUid, Uid), '6', request_data(UseUid, Uid, {Dsfid}));
}

VEMO_API int VEMO_STDCALL Vemo_15693WriteAFI(VemoHandle ComHandle, unsigned char UseUid,
                                             const unsigned char* Uid, unsigned char Afi,
                                             char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    return command(t, uid_given(UseUid, Uid), '7', request_data(UseUid, Uid, {Afi}));
}

VEMO_API int VEMO_STDCALL Vemo_15693LockBlock(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, unsigned char Block,
                                              char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    return command(t, uid_given(UseUid, Uid), ':', request_data(UseUid, Uid, {Block}));
}

VEMO_API int VEMO_STDCALL Vemo_15693LockAFI(VemoHandle ComHandle, unsigned char UseUid,
                                            const unsigned char* Uid, char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    return command(t, uid_given(UseUid, Uid), ';', request_data(UseUid, Uid));
}

VEMO_API int VEMO_STDCALL Vemo_15693LockDSFID(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, char* CommRecord) {
    const Target t = target(ComHandle, CommRecord);
    return command(t, uid_given(UseUid, Uid), '<', request_data(UseUid, Uid));
}

}  // extern "C"
