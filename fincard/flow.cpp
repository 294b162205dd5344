// The steps every card flow shares, the card-number read and the open transaction that the
// issuer script processing continues.
#include "flow.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "api.h"
#include "terminal_profile.h"

namespace vemo::fincard {
namespace {

// Pause after each application record: some cards need it between READ RECORDs.
constexpr auto kRecordPause = std::chrono::milliseconds(50);

bool bcd_bytes(const u8* v, int n) {
    for (int i = 0; i < n; ++i)
        if ((v[i] >> 4) > 9 || (v[i] & 0x0F) > 9) return false;
    return true;
}

bool card_number_class(u8 b) {
    return (b & 0x30) == 0x30 || (b & 0x40) == 0x40 || (b & 0x50) == 0x50 || (b & 0x60) == 0x60 ||
           (b & 0x90) == 0x90;
}

// The capacity of a card data field, the longest value of its tag that is kept.
template <std::size_t N>
constexpr int capacity(const u8 (&)[N]) {
    return static_cast<int>(N);
}

template <std::size_t N>
void keep(u8 (&field)[N], int& field_len, const u8* value, int length) {
    const int n = length < static_cast<int>(N) ? length : static_cast<int>(N);
    std::memcpy(field, value, static_cast<std::size_t>(n));
    field_len = n;
}

struct Open {
    std::mutex lock;
    bool open = false;
    Flow flow;
};

Open& open_transaction() {
    static Open o;
    return o;
}

}  // namespace

void keep_open_transaction(const Flow& flow) {
    Open& o = open_transaction();
    std::lock_guard<std::mutex> hold(o.lock);
    o.open = true;
    o.flow = flow;
}

bool take_open_transaction(Flow& flow) {
    Open& o = open_transaction();
    std::lock_guard<std::mutex> hold(o.lock);
    if (!o.open) return false;
    o.open = false;
    flow = o.flow;
    return true;
}

void close_open_transaction() {
    Open& o = open_transaction();
    std::lock_guard<std::mutex> hold(o.lock);
    o.open = false;
}

bool valid_amount(const u8* amount) {
    return amount != nullptr && bcd_bytes(amount, 6);
}

void put_card_number(const Flow& flow, u8* out, int* out_len) {
    const CardData& d = flow.card;
    std::memcpy(out, d.card_number, static_cast<std::size_t>(d.card_number_len));
    *out_len = d.card_number_len;
}

int put_field55(const Bytes& bytes, u8* out, int* out_len) {
    if (bytes.size() > FINCARD_FIELD55_MAX) return kFailed;  // never written past its size
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    *out_len = static_cast<int>(bytes.size());
    return 0;
}

bool Flow::begin(u8 transaction_type, const u8* amount) {
    card = CardData{};
    terminal = TerminalData{};
    terminal.transaction_type = transaction_type;
    if (amount) std::memcpy(terminal.amount, amount, 6);
    if (!draw_random(terminal.unpredictable_number, 4)) {
        log("DrawUnpredictableNumber", 2, "no random source");
        return false;
    }
    return true;
}

int Flow::start(u8 transaction_type, const u8* amount) {
    if (!begin(transaction_type, amount)) return kFailed;
    return read_card();
}

int Flow::power_on() {
    close_open_transaction();  // a new power-on ends whatever the card had open
    return vemo::fincard::power_on();
}

int Flow::exchange_following_61(const Bytes& command, Response& response) {
    int rc = exchange(command.data(), static_cast<int>(command.size()), response);
    if (rc != 0) return rc;
    if (response.length == 2 && response.bytes[0] == 0x61) {
        const u8 get_response[5] = {0x00, 0xC0, 0x00, 0x00, response.bytes[1]};
        rc = exchange(get_response, 5, response);
    }
    return rc;
}

int Flow::select_by_name(const u8* name, int name_len, Response& response, bool* transport_failed) {
    Bytes command = {0x00, 0xA4, 0x04, 0x00, static_cast<u8>(name_len)};
    command.insert(command.end(), name, name + name_len);
    const int rc = exchange_following_61(command, response);
    if (transport_failed) *transport_failed = rc != 0;
    if (rc != 0) return rc;
    return response.ends_9000() ? 0 : kSelectFailed;
}

int Flow::select_application() {
    Response r;
    int rc = select_by_name(kPaymentDirectory, sizeof kPaymentDirectory, r);
    if (rc != 0) return rc;
    Value sfi;
    if (!find_tag(r.bytes, r.data_length(), 0x88, sfi) || sfi.length < 1) return kFailed;

    // Record 1 of the directory file: P2 names the file by its SFI (1..30).
    const int s = sfi.bytes[0];
    const u8 p2 = (s >= 1 && s <= 30) ? static_cast<u8>(s * 8 + 4) : 0x0C;
    const u8 read_record[5] = {0x00, 0xB2, 0x01, p2, 0x00};
    rc = exchange(read_record, 5, r);
    if (rc != 0) return rc;
    if (!r.ends_9000()) return kFailed;
    Value aid;
    if (!find_tag(r.bytes, r.data_length(), 0x4F, aid) || aid.length < 1 ||
        aid.length > static_cast<int>(sizeof card.aid))
        return kFailed;
    keep(card.aid, card.aid_len, aid.bytes, aid.length);

    // Some issuers number their application one, three or six higher in the eighth byte than
    // the directory says.
    const int attempts = card.aid_len >= 8 ? 4 : 1;
    for (int k = 0; k < attempts; ++k) {
        if (k > 0) card.aid[7] = static_cast<u8>(card.aid[7] + k);
        rc = select_by_name(card.aid, card.aid_len, r);
        if (rc == 0) break;
    }
    if (rc != 0) return rc;
    Value pdol;
    if (!find_tag(r.bytes, r.data_length(), 0x9F38, pdol)) return kFailed;
    keep(card.pdol, card.pdol_len, pdol.bytes, pdol.length);
    return 0;
}

int Flow::get_processing_options() {
    const Bytes d = build_dol(card.pdol, card.pdol_len, terminal);
    const int n = static_cast<int>(d.size());
    if (n + 2 > 255) return kFailed;
    Bytes command = {0x80, 0xA8, 0x00, 0x00, static_cast<u8>(n + 2), 0x83, static_cast<u8>(n)};
    command.insert(command.end(), d.begin(), d.end());
    command.push_back(0x00);
    Response r;
    const int rc = exchange_following_61(command, r);
    if (rc != 0) return rc;
    if (!r.ends_9000() || r.data_length() < 4) return kFailed;
    Value v;
    if (!find_tag(r.bytes, r.data_length(), 0x80, v) || v.length < 2) return kFailed;
    card.aip[0] = v.bytes[0];
    card.aip[1] = v.bytes[1];
    keep(card.afl, card.afl_len, v.bytes + 2, v.length - 2);
    return 0;
}

void Flow::notice_9f78() {
    std::string text = "Track1: ";
    for (int i = 0; i < card.tag_9f78_len; ++i) {
        const u8 c = card.tag_9f78[i];
        text += (c < 0x20 || c == 0x7F) ? '.' : static_cast<char>(c);
    }
    log("ReadApplicationData", 0, text);
}

void Flow::scan_record(const u8* d, int n, bool& cdol_found, bool& pan_marked) {
    if (!cdol_found) {
        for (int p = 0; p + 1 < n; ++p) {
            const int l = d[p + 1];
            if (d[p] != 0x8C || l < 27 || l > 31 || p + 2 + l > n) continue;
            if (d[p + 2] != 0x9F || d[p + 3] != 0x02) continue;
            keep(card.cdol1, card.cdol1_len, d + p + 2, l);
            cdol_found = true;
            const int q = p + 2 + l;  // right after the CDOL1 value
            if (q + 1 < n && d[q] == 0x8D) {
                const int l2 = d[q + 1];
                if (l2 <= capacity(card.cdol2) && q + 2 + l2 <= n)
                    keep(card.cdol2, card.cdol2_len, d + q + 2, l2);
            }
            break;
        }
    }

    // Record template 70, one-byte or 81 xx length; a template longer than the record is refused.
    if (n < 2 || d[0] != 0x70) return;
    int t = 0;
    int offset = 0;
    if (d[1] < 0x80) {
        t = d[1];
        offset = 2;
    } else if (d[1] == 0x81 && n >= 3) {
        t = d[2];
        offset = 3;
    } else {
        return;
    }
    if (offset + t > n) return;
    const u8* v = d + offset;

    for (int g = 0; g < t;) {
        int step = 1;
        if (v[g] == 0x57) {
            const int l = g + 1 < t ? v[g + 1] : 0;
            if (l >= 14 && l <= 36 && t - (g + 2) >= l && card_number_class(v[g + 2])) {
                if (!bcd_bytes(v + g + 2, 6)) {
                    pan_marked = true;
                } else if (!pan_marked) {
                    keep(card.card_number, card.card_number_len, v + g + 2, l);
                    step = 1 + l;
                }
            }
        } else if (g + 2 < t) {
            const unsigned tag = static_cast<unsigned>(v[g]) << 8 | v[g + 1];
            const int l = v[g + 2];
            const u8* value = v + g + 3;
            if (g + 3 + l <= t) {
                switch (tag) {
                    case 0x5F34:
                        if (l == 1) {
                            card.pan_sequence = value[0];
                            step = 2;
                        }
                        break;
                    case 0x5F24:
                        if (l == 3) {
                            std::memcpy(card.expiry, value, 3);
                            step = 4;
                        }
                        break;
                    case 0x9F61:
                        if (l >= 1 && l <= capacity(card.id_number) && value[0] >= '1' &&
                            value[0] <= '9')
                            keep(card.id_number, card.id_number_len, value, l);
                        break;
                    case 0x9F62:
                        if (l == 1 && value[0] <= 5) card.id_type = value[0];
                        break;
                    case 0x5F20:
                        if (l <= capacity(card.name)) keep(card.name, card.name_len, value, l);
                        break;
                    case 0x9F0B:
                        if (l <= capacity(card.name_extended))
                            keep(card.name_extended, card.name_extended_len, value, l);
                        break;
                    case 0x9F1F:
                        if (l <= capacity(card.track1))
                            keep(card.track1, card.track1_len, value, l);
                        break;
                    case 0x9F78:
                        if (l <= capacity(card.tag_9f78)) {
                            keep(card.tag_9f78, card.tag_9f78_len, value, l);
                            notice_9f78();
                        }
                        break;
                    default:
                        break;
                }
            }
        }
        g += step;
    }
}

int Flow::read_application_data() {
    for (int e = 0; e + 4 <= card.afl_len; e += 4) {
        const u8* entry = card.afl + e;
        const u8 p2 = static_cast<u8>((entry[0] & 0xF8) | 0x04);
        bool cdol_found = false;
        bool pan_marked = false;
        for (int record = entry[1]; record <= entry[2]; ++record) {
            const u8 read_record[5] = {0x00, 0xB2, static_cast<u8>(record), p2, 0x00};
            Response r;
            const int rc = exchange(read_record, 5, r);
            if (rc != 0) return rc;
            std::this_thread::sleep_for(kRecordPause);
            scan_record(r.bytes, r.data_length(), cdol_found, pan_marked);
        }
    }
    Response atc;
    (void)get_data(0x9F36, atc);  // the counter is read as a terminal does; not used here
    return 0;
}

int Flow::get_data(unsigned tag, Response& response) {
    const u8 command[5] = {0x80, 0xCA, static_cast<u8>(tag >> 8), static_cast<u8>(tag & 0xFF),
                           0x00};
    return exchange(command, 5, response);
}

int Flow::read_card() {
    int rc = power_on();
    if (rc == 0) rc = select_application();
    if (rc == 0) rc = get_processing_options();
    if (rc == 0) rc = read_application_data();
    return rc;
}

int Flow::generate_ac(u8 p1, const u8* dol, int dol_len, Cryptogram& answer) {
    if (dol_len <= 0) return kFailed;
    const Bytes d = build_dol(dol, dol_len, terminal);
    if (d.empty() || d.size() > 255) return kFailed;
    Bytes c = {0x80, 0xAE, p1, 0x00, static_cast<u8>(d.size())};
    c.insert(c.end(), d.begin(), d.end());
    Response r;
    const int rc = exchange_following_61(c, r);
    if (rc != 0) return rc;
    if (!r.ends_9000() || r.length < 20) return kFailed;
    Value v;
    if (!find_tag(r.bytes, r.data_length(), 0x80, v) || v.length < 11) return kFailed;
    answer.cid = v.bytes[0];
    std::memcpy(answer.atc, v.bytes + 1, 2);
    std::memcpy(answer.ac, v.bytes + 3, 8);
    keep(answer.iad, answer.iad_len, v.bytes + 11, v.length - 11);
    return 0;
}

Bytes field55(const Flow& f, const Cryptogram& c) {
    Bytes out;
    auto item = [&](unsigned tag, const u8* value, std::size_t length) {
        if (tag > 0xFF) out.push_back(static_cast<u8>(tag >> 8));
        out.push_back(static_cast<u8>(tag & 0xFF));
        out.push_back(static_cast<u8>(length));
        out.insert(out.end(), value, value + length);
    };
    static const u8 zeros[6] = {};
    item(0x9F26, c.ac, sizeof c.ac);
    item(0x9F27, &c.cid, 1);
    item(0x9F10, c.iad, static_cast<std::size_t>(c.iad_len));
    item(0x9F37, f.terminal.unpredictable_number, sizeof f.terminal.unpredictable_number);
    item(0x9F36, c.atc, sizeof c.atc);
    item(0x95, terminal::kVerificationResults, sizeof terminal::kVerificationResults);
    item(0x9A, f.terminal.transaction_date, sizeof f.terminal.transaction_date);
    item(0x9C, &f.terminal.transaction_type, 1);
    item(0x9F02, f.terminal.amount, sizeof f.terminal.amount);
    item(0x5F2A, terminal::kCurrencyCode, sizeof terminal::kCurrencyCode);
    item(0x82, f.card.aip, sizeof f.card.aip);
    item(0x9F1A, terminal::kCountryCode, sizeof terminal::kCountryCode);
    item(0x9F03, zeros, sizeof zeros);
    item(0x9F33, terminal::kCapabilitiesToHost, sizeof terminal::kCapabilitiesToHost);
    item(0x9F34, terminal::kCvmResults, sizeof terminal::kCvmResults);
    return out;
}

}  // namespace vemo::fincard

extern "C" {

FINCARD_API int FINCARD_STDCALL pboc_readiccardNum(int* CardNoLen, unsigned char* CardNo) {
    using namespace vemo::fincard;
    if (CardNoLen == nullptr || CardNo == nullptr) return kBadArgument;
    Flow f;
    const int rc = f.start(0x60, nullptr);
    if (rc != 0) return rc;
    put_card_number(f, CardNo, CardNoLen);
    return 0;
}

FINCARD_API int FINCARD_STDCALL pboc_gettagvalue(int, int, int) {
    return 0;
}

}  // extern "C"
