#include "sam_authentication.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "driver/api.h"

namespace vemo::demo {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kSelectApp = {0x00, 0xA4, 0x04, 0x00, 0x0F, 0x73, 0x78, 0x31, 0x2E, 0x73,
                          0x68, 0x2E, 0xC9, 0xE7, 0xBB, 0xE1, 0xB1, 0xA3, 0xD5, 0xCF};
const Bytes kGetChallenge = {0x00, 0x84, 0x00, 0x00, 0x08};
const Bytes kSelectDf01 = {0x00, 0xA4, 0x00, 0x00, 0x02, 0xDF, 0x01};
const Bytes kDeriveHeader = {0xBF, 0xDE, 0x48, 0x4D, 0x18};
const Bytes kEncryptHeader = {0x80, 0xFA, 0x00, 0x00, 0x08};
const Bytes kAuthenticateHeader = {0x00, 0x82, 0x00, 0x07, 0x11};
constexpr std::uint8_t kKeyVersion = 0x01;
constexpr std::size_t kCardIdSize = 8;
constexpr auto kSlotPause = std::chrono::milliseconds(100);

using ActivateExport = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char*,
                               unsigned char*, unsigned char*, char*);
using ApduExport = int (*)(VemoHandle, unsigned char, unsigned char, int, const unsigned char*,
                           unsigned char*, int*, char*);

bool ends_9000(const Bytes& r) {
    return r.size() >= 2 && r[r.size() - 2] == 0x90 && r[r.size() - 1] == 0x00;
}

Bytes joined(std::initializer_list<const Bytes*> parts) {
    Bytes out;
    for (const Bytes* p : parts)
        out.insert(out.end(), p->begin(), p->end());
    return out;
}

// The calls of one run, their records joined.
class Sequence {
  public:
    Sequence(const Link& link, std::size_t limit) : link_(link), limit_(limit) {}

    bool activate(ActivateExport e, unsigned char& type, Bytes& atr) {
        unsigned char buf[256] = {};
        unsigned char len = 0;
        if (!call([&](char* rec) {
                return e(link_.handle, link_.use_addr, link_.mac_addr, &type, buf, &len, rec);
            }))
            return false;
        atr.assign(buf, buf + std::min<std::size_t>(len, 254));
        return true;
    }

    // The response data and status word in `response`.
    bool apdu(ApduExport e, const Bytes& command, Bytes& response) {
        unsigned char buf[512] = {};
        int len = 0;
        if (!call([&](char* rec) {
                return e(link_.handle, link_.use_addr, link_.mac_addr,
                         static_cast<int>(command.size()), command.data(), buf, &len, rec);
            }))
            return false;
        response.assign(buf, buf + std::clamp<int>(len, 0, static_cast<int>(sizeof buf)));
        return true;
    }

    AuthOutcome out;

  private:
    template <class F>
    bool call(F&& f) {
        std::vector<char> rec(VEMO_RECORD_MAX, '\0');
        out.rc = f(rec.data());
        rec.back() = '\0';
        const std::size_t room = limit_ - std::min(limit_, out.record.size());
        out.record.append(rec.data(), std::min(std::strlen(rec.data()), room));
        return out.rc == 0;
    }

    Link link_;
    std::size_t limit_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> atr_historical_bytes(const std::uint8_t* atr,
                                                              std::size_t size) {
    if (size < 2) return std::nullopt;
    const std::size_t historical = atr[1] & 0x0F;
    std::uint8_t y = atr[1] >> 4;
    std::size_t at = 2;
    for (;;) {
        const int interface_bytes = ((y & 1) != 0) + ((y & 2) != 0) + ((y & 4) != 0);
        const bool td = (y & 8) != 0;
        at += static_cast<std::size_t>(interface_bytes);
        if (!td) break;
        if (at >= size) return std::nullopt;
        y = atr[at] >> 4;
        ++at;
    }
    if (at > size || size - at < historical) return std::nullopt;
    return std::vector<std::uint8_t>(atr + at, atr + at + historical);
}

AuthOutcome run_sam_authentication(const Link& link, std::size_t record_limit) {
    Sequence s(link, record_limit);
    AuthOutcome& out = s.out;
    auto ended = [&out](AuthStep step) {
        out.step = step;
        return out;
    };

    unsigned char card_type = 0;
    Bytes atr;
    if (!s.activate(Vemo_CpuCardActivate, card_type, atr)) return ended(AuthStep::Activate);
    const ApduExport card = card_type == 0x31 ? Vemo_CpuT1Apdu : Vemo_CpuT0Apdu;

    Bytes r;
    if (!s.apdu(card, kSelectApp, r) || !ends_9000(r)) return ended(AuthStep::SelectApp);

    std::this_thread::sleep_for(kSlotPause);
    unsigned char sam_type = 0;
    Bytes sam_atr;
    if (!s.activate(Vemo_SimCardActivate, sam_type, sam_atr)) return ended(AuthStep::Challenge);
    const ApduExport sam = sam_type == 0x31 ? Vemo_SimT1Apdu : Vemo_SimT0Apdu;
    std::this_thread::sleep_for(kSlotPause);
    if (!s.apdu(card, kGetChallenge, r) || !ends_9000(r) || r.size() != 10)
        return ended(AuthStep::Challenge);
    const Bytes challenge(r.begin(), r.begin() + 8);

    if (!s.apdu(sam, kSelectDf01, r) || !ends_9000(r)) return ended(AuthStep::DeriveKey);
    const auto historical = atr_historical_bytes(atr.data(), atr.size());
    // A card whose answer-to-reset carries no identification cannot have its key derived.
    if (!historical || historical->size() < kCardIdSize) return ended(AuthStep::DeriveKey);
    const Bytes card_id(historical->end() - kCardIdSize, historical->end());
    const Bytes area(kSamAreaCode, kSamAreaCode + 6);
    const Bytes letters(kSamLetters, kSamLetters + 2);
    if (!s.apdu(sam, joined({&kDeriveHeader, &card_id, &area, &letters, &challenge}), r) ||
        !ends_9000(r))
        return ended(AuthStep::DeriveKey);

    if (!s.apdu(sam, joined({&kEncryptHeader, &challenge}), r) || !ends_9000(r) || r.size() != 10)
        return ended(AuthStep::Encrypt);
    const Bytes cryptogram(r.begin(), r.begin() + 8);

    const Bytes version{kKeyVersion};
    if (!s.apdu(card, joined({&kAuthenticateHeader, &cryptogram, &challenge, &version}), r) ||
        !ends_9000(r))
        return ended(AuthStep::Authenticate);
    out.passed = true;
    return ended(AuthStep::Authenticate);
}

}  // namespace vemo::demo
