// The social-security application of a Chinese social-security card: its selection, the reads of
// the holder's basic information (EF06) and of the card number (EF05 record 7), and the flows
// that activate the card and run them in one go.
#include <algorithm>
#include <cstring>

#include "steps.h"

using namespace vemo::flows;

namespace {

// The application's name: "sx1.sh." and 社会保障 in GBK.
constexpr std::uint8_t kSelectApp[] = {0x00, 0xA4, 0x04, 0x00, 0x0F, 0x73, 0x78, 0x31, 0x2E, 0x73,
                                       0x68, 0x2E, 0xC9, 0xE7, 0xBB, 0xE1, 0xB1, 0xA3, 0xD5, 0xCF};
constexpr std::uint8_t kSelectEf06[] = {0x00, 0xA4, 0x02, 0x00, 0x02, 0xEF, 0x06};
constexpr std::uint8_t kSelectEf05[] = {0x00, 0xA4, 0x02, 0x00, 0x02, 0xEF, 0x05};
constexpr std::uint8_t kReadIdNumber[] = {0x00, 0xB2, 0x01, 0x04, 0x14};
constexpr std::uint8_t kReadName[] = {0x00, 0xB2, 0x02, 0x04, 0x20};
constexpr std::uint8_t kReadGender[] = {0x00, 0xB2, 0x03, 0x04, 0x03};
constexpr std::uint8_t kReadAllRecords[] = {0x00, 0xB2, 0x01, 0x05};
constexpr std::uint8_t kReadCardNumber[] = {0x00, 0xB2, 0x07, 0x04, 0x0B};

constexpr unsigned char kT0Card = 0x30;
constexpr int kStepPauseMs = 30;
constexpr int kBetweenFlowsMs = 100;

// The outputs of the basic-information read.
struct HolderOutputs {
    unsigned char* number;
    unsigned char* name;
    unsigned char* gender;
    unsigned char* nation;
    unsigned char* birth_place;
    unsigned char* birth_date;

    bool complete() const {
        return number && name && gender && nation && birth_place && birth_date;
    }
};

// Where the basic-information response of each recognised length puts its fields: the tag byte's
// position; the value follows one length byte later.
struct Field {
    std::uint8_t tag;
    std::size_t size;  // bytes delivered
};
constexpr Field kFields[6] = {{0x08, 18}, {0x09, 30}, {0x0A, 1}, {0x0B, 1}, {0x0C, 3}, {0x0D, 4}};
struct Layout {
    int total;  // response length, status word included
    int at[6];
};
constexpr Layout kLayouts[] = {{71, {0, 20, 52, 55, 58, 63}}, {93, {0, 20, 74, 77, 80, 85}}};

// A record read whose value is copied out: the status word at the end of the response, then
// "length byte" bytes from byte 2, no more than the response carries nor than `most`.
template <std::size_t N>
int read_value(const Reader& reader, DiscardedRecord& record, const std::uint8_t (&apdu)[N],
               unsigned char* out, int most) {
    CardAnswer answer;
    const int rc = t0_step(reader, record, apdu, answer, ends_9000);
    if (rc != 0) return rc;
    const int n =
        std::min({answer.length >= 4 ? int{answer.bytes[1]} : 0, answer.data_length() - 2, most});
    if (n > 0) std::memcpy(out, answer.bytes + 2, static_cast<std::size_t>(n));
    return 0;
}

int select_app(const Reader& reader, DiscardedRecord& record) {
    CardAnswer answer;
    return t0_step(reader, record, kSelectApp, answer, [](const CardAnswer& a) {
        return a.ends_9000() || (a.length >= 2 && a.bytes[a.length - 2] == 0x61);
    });
}

template <std::size_t N>
int select_file(const Reader& reader, DiscardedRecord& record, const std::uint8_t (&apdu)[N]) {
    CardAnswer answer;
    return t0_step(reader, record, apdu, answer,
                   [](const CardAnswer& a) { return a.status_at(0, 0x90, 0x00); });
}

int read_info(const Reader& reader, DiscardedRecord& record, const HolderOutputs& out) {
    CardAnswer answer;
    const int rc = t0_step(reader, record, kReadAllRecords, answer, ends_9000);
    if (rc != 0) return rc;
    unsigned char* const outputs[6] = {out.number, out.name,        out.gender,
                                       out.nation, out.birth_place, out.birth_date};
    for (const Layout& layout : kLayouts) {
        if (answer.length != layout.total) continue;
        for (int f = 0; f < 6; ++f) {
            const int at = layout.at[f];
            if (answer.bytes[at] == kFields[f].tag)
                std::memcpy(outputs[f], answer.bytes + at + 2, kFields[f].size);
        }
    }
    return 0;  // any other length delivers nothing
}

// Activation for the automatic flows: its result, and whether the card is a T=0 card.
int activate(const Reader& reader, DiscardedRecord& record, bool& t0) {
    unsigned char type = 0, atr_len = 0;
    unsigned char atr[256];
    const int rc = Vemo_CpuCardActivate(reader.handle, reader.use_addr, reader.mac_addr, &type, atr,
                                        &atr_len, record.get());
    pause_ms(kStepPauseMs);
    t0 = rc == 0 && type == kT0Card;
    return rc;
}

int auto_info(const Reader& reader, const HolderOutputs& out) {
    DiscardedRecord record;
    bool t0 = false;
    int rc = activate(reader, record, t0);
    if (rc != 0 || !t0) return rc;  // a T=1 card: nothing read, the card stays powered
    rc = select_app(reader, record);
    pause_ms(kStepPauseMs);
    if (rc != 0) return rc;
    rc = select_file(reader, record, kSelectEf06);
    pause_ms(kStepPauseMs);
    if (rc != 0) return rc;
    return read_info(reader, record, out);
}

// The card number: at most the 9 characters record 7 holds (its read asks for 11 bytes).
constexpr int kCardNumberMax = 9;

int auto_card_id(const Reader& reader, unsigned char* data) {
    DiscardedRecord record;
    bool t0 = false;
    int rc = activate(reader, record, t0);
    if (rc == 0 && t0) {
        rc = select_app(reader, record);
        pause_ms(kStepPauseMs);
        if (rc == 0) {
            rc = select_file(reader, record, kSelectEf05);
            pause_ms(kStepPauseMs);
        }
        if (rc == 0) rc = read_value(reader, record, kReadCardNumber, data, kCardNumberMax);
    }
    (void)Vemo_CpuCardPowerOff(reader.handle, reader.use_addr, reader.mac_addr, record.get());
    return rc;
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_SelectSocialSecurityApp(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr) {
    FlowLock hold(flow_lock());
    DiscardedRecord record;
    return select_app({ComHandle, UseAddr, MacAddr}, record);
}

VEMO_API int VEMO_STDCALL Vemo_SelectSocialSecurityBasicFile(VemoHandle ComHandle,
                                                             unsigned char UseAddr,
                                                             unsigned char MacAddr) {
    FlowLock hold(flow_lock());
    DiscardedRecord record;
    return select_file({ComHandle, UseAddr, MacAddr}, record, kSelectEf06);
}

VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityIDNum(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr, unsigned char* Data) {
    if (ComHandle && !Data) return VEMO_ERR_PARAM;
    FlowLock hold(flow_lock());
    DiscardedRecord record;
    return read_value({ComHandle, UseAddr, MacAddr}, record, kReadIdNumber, Data, 18);
}

VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityName(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char* Data) {
    if (ComHandle && !Data) return VEMO_ERR_PARAM;
    FlowLock hold(flow_lock());
    DiscardedRecord record;
    return read_value({ComHandle, UseAddr, MacAddr}, record, kReadName, Data, 30);
}

VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityGender(VemoHandle ComHandle, unsigned char UseAddr,
                                                        unsigned char MacAddr,
                                                        unsigned char* SsGender) {
    if (ComHandle && !SsGender) return VEMO_ERR_PARAM;
    FlowLock hold(flow_lock());
    DiscardedRecord record;
    CardAnswer answer;
    const int rc = t0_step({ComHandle, UseAddr, MacAddr}, record, kReadGender, answer,
                           [](const CardAnswer& a) { return a.status_at(3, 0x90, 0x00); });
    if (rc == 0) *SsGender = answer.bytes[2];
    return rc;
}

VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityInfo(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate) {
    const HolderOutputs out{SsNumber, SsName, SsGender, SsNation, SsBirthPlace, SsBirthDate};
    if (ComHandle && !out.complete()) return VEMO_ERR_PARAM;
    FlowLock hold(flow_lock());
    DiscardedRecord record;
    return read_info({ComHandle, UseAddr, MacAddr}, record, out);
}

VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityInfo(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate) {
    const HolderOutputs out{SsNumber, SsName, SsGender, SsNation, SsBirthPlace, SsBirthDate};
    if (ComHandle && !out.complete()) return VEMO_ERR_PARAM;
    FlowLock hold(flow_lock());
    return auto_info({ComHandle, UseAddr, MacAddr}, out);
}

VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityCardID(VemoHandle ComHandle,
                                                            unsigned char UseAddr,
                                                            unsigned char MacAddr,
                                                            unsigned char* Data) {
    if (ComHandle && !Data) return VEMO_ERR_PARAM;
    FlowLock hold(flow_lock());
    return auto_card_id({ComHandle, UseAddr, MacAddr}, Data);
}

VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityInfoAndCardID(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate, unsigned char* Data) {
    const HolderOutputs out{SsNumber, SsName, SsGender, SsNation, SsBirthPlace, SsBirthDate};
    if (ComHandle && (!out.complete() || !Data)) return VEMO_ERR_PARAM;
    FlowLock hold(flow_lock());
    const Reader reader{ComHandle, UseAddr, MacAddr};
    const int rc = auto_info(reader, out);
    if (rc != 0) return rc;
    pause_ms(kBetweenFlowsMs);
    return auto_card_id(reader, Data);
}

}  // extern "C"
