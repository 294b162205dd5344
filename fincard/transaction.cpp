// Transaction data: the cryptogram and its field-55 data, cardholder information, the
// electronic-cash balance, the transaction log and the issuer script processing.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "api.h"
#include "flow.h"

namespace vemo::fincard {
namespace {

bool valid_type(int transaction_type) {
    return transaction_type >= 0 && transaction_type <= 0xFF;
}

// The cryptogram flow: the card read with the transaction type and amount, `records_read` once
// the records are read, then GENERATE AC asking for an ARQC over CDOL1 (the transaction stays
// open for the issuer's answer) and its field-55 data to `out` (length to `*out_len`).
int cryptogram_flow(Flow& f, int transaction_type, const u8* amount,
                    const std::function<void(const Flow&)>& records_read, u8* out, int* out_len) {
    int rc = f.start(static_cast<u8>(transaction_type), amount);
    if (rc != 0) return rc;
    if (records_read) records_read(f);
    if (f.card.cdol1_len == 0) return kFailed;
    Cryptogram c;
    rc = f.generate_ac(0x80, f.card.cdol1, f.card.cdol1_len, c);
    if (rc != 0) return rc;
    keep_open_transaction(f);
    return put_field55(field55(f, c), out, out_len);
}

// A 6-byte amount by GET DATA: only from an answer ending 90 00 that carries `tag` with 6 bytes.
int get_amount(Flow& f, unsigned tag, u8* out) {
    Response r;
    const int rc = f.get_data(tag, r);
    if (rc != 0) return rc;
    Value v;
    if (!r.ends_9000() || !find_tag(r.bytes, r.data_length(), tag, v) || v.length != 6)
        return kFailed;
    std::memcpy(out, v.bytes, 6);
    return 0;
}

// --- transaction log -------------------------------------------------------------------------

constexpr auto kSelectRetryPause = std::chrono::milliseconds(100);

struct LogField {
    char letter;
    unsigned tag;
    int size;  // bytes of the field
};
// The lettered fields of one entry, in the order they are written.
constexpr LogField kLogFields[] = {
    {'P', 0x9F02, 6}, {'Q', 0x9F03, 6}, {'R', 0x9F1A, 2},  {'S', 0x9A, 3},   {'T', 0x9C, 1},
    {'U', 0x9F21, 3}, {'V', 0x5F2A, 2}, {'W', 0x9F4E, 20}, {'X', 0x9F36, 2},
};

struct FormatEntry {
    unsigned tag;
    int offset;
    int length;
};

// The field's bytes from a log record: numbers keep their last bytes and are padded in front,
// the merchant name keeps its first bytes and is padded with spaces.
void field_bytes(const LogField& field, const std::vector<FormatEntry>& format, const u8* record,
                 u8* out) {
    const bool text = field.letter == 'W';
    std::memset(out, text ? ' ' : 0, static_cast<std::size_t>(field.size));
    for (const FormatEntry& e : format) {
        if (e.tag != field.tag) continue;
        const int n = e.length < field.size ? e.length : field.size;
        if (text) {
            std::memcpy(out, record + e.offset, static_cast<std::size_t>(n));
        } else {
            std::memcpy(out + field.size - n, record + e.offset + e.length - n,
                        static_cast<std::size_t>(n));
        }
        return;
    }
}

void append_entry(std::string& text, const std::vector<FormatEntry>& format, const u8* record) {
    char part[32];
    for (const LogField& field : kLogFields) {
        u8 b[20];
        field_bytes(field, format, record, b);
        if (field.letter == 'W') {
            text += "W020";
            for (int i = 0; i < 20; ++i)
                text += b[i] == 0 ? ' ' : static_cast<char>(b[i]);
        } else if (field.letter == 'X') {
            std::snprintf(part, sizeof part, "X005%05d", b[0] << 8 | b[1]);
            text += part;
        } else {
            std::snprintf(part, sizeof part, "%c%03d", field.letter, field.size * 2);
            text += part;
            for (int i = 0; i < field.size; ++i) {
                std::snprintf(part, sizeof part, "%02X", b[i]);
                text += part;
            }
        }
    }
}

int read_transaction_log(Flow& f, std::string& text) {
    int rc = f.power_on();
    if (rc != 0) return rc;
    Response r;
    (void)f.select_by_name(kPaymentDirectory, sizeof kPaymentDirectory, r);
    u8 aid[8] = {0xA0, 0x00, 0x00, 0x03, 0x33, 0x01, 0x01, 0x01};
    for (u8 last = 1; last <= 5; ++last) {
        aid[7] = last;
        bool transport_failed = false;
        rc = f.select_by_name(aid, sizeof aid, r, &transport_failed);
        if (rc == 0) break;
        if (transport_failed) std::this_thread::sleep_for(kSelectRetryPause);
    }
    if (rc != 0) return rc;

    // Where the log is: 9F4D in the selection answer, else from GET DATA.
    Value entry;
    Response g;
    if (!find_tag(r.bytes, r.data_length(), 0x9F4D, entry)) {
        rc = f.get_data(0x9F4D, g);
        if (rc != 0) return rc;
        if (!g.ends_9000() || !find_tag(g.bytes, g.data_length(), 0x9F4D, entry)) return kFailed;
    }
    if (entry.length < 2 || entry.bytes[0] < 1 || entry.bytes[0] > 30) return kFailed;
    const int sfi = entry.bytes[0];
    const int count = entry.bytes[1] < FINCARD_TRADE_RECORD_ENTRIES ? entry.bytes[1]
                                                                    : FINCARD_TRADE_RECORD_ENTRIES;

    rc = f.get_data(0x9F4F, g);
    if (rc != 0) return rc;
    Value format_list;
    if (!g.ends_9000() || !find_tag(g.bytes, g.data_length(), 0x9F4F, format_list)) return kFailed;
    std::vector<FormatEntry> format;
    int record_len = 0;
    for_each_dol_entry(format_list.bytes, format_list.length, [&](unsigned tag, int length) {
        format.push_back({tag, record_len, length});
        record_len += length;
    });
    if (record_len == 0) return kFailed;

    std::string entries;
    int written = 0;
    for (int record = 1; record <= count; ++record) {
        const u8 read_record[5] = {0x00, 0xB2, static_cast<u8>(record),
                                   static_cast<u8>(sfi * 8 + 4), 0x00};
        rc = exchange(read_record, 5, r);
        if (rc != 0) return rc;
        if (!r.ends_9000()) break;  // 6A 83: no more entries
        if (r.data_length() < record_len) return kFailed;
        append_entry(entries, format, r.bytes);
        ++written;
    }
    char header[16];
    std::snprintf(header, sizeof header, "%02d%03d", written, FINCARD_TRADE_ENTRY_CHARS);
    text = header + entries;
    if (text.size() >= FINCARD_TRADE_RECORD_MAX) return kFailed;  // bounded by the entry count
    return 0;
}

// --- issuer script processing ----------------------------------------------------------------

constexpr int kMaxIssuerText = 2048;
constexpr int kMaxScripts = 10;

struct Script {
    bool before_final_cryptogram = true;  // 71; 72 runs after it
    u8 id[4] = {};
    std::vector<Bytes> commands;
};

struct IssuerAnswer {
    Bytes issuer_authentication;
    std::vector<Script> scripts;
};

bool parse_issuer_data(const char* text, IssuerAnswer& answer) {
    std::size_t n = 0;
    while (text[n] != '\0' && n <= static_cast<std::size_t>(kMaxIssuerText))
        ++n;
    if (n > static_cast<std::size_t>(kMaxIssuerText)) return false;
    Bytes data;
    if (!hex_to_bytes(text, data)) return false;
    std::vector<Item> items;
    if (!parse_ber(data.data(), static_cast<int>(data.size()), items)) return false;
    for (const Item& item : items) {
        if (item.tag == 0x91) {
            if (item.value.length < 1 || item.value.length > 16) return false;
            answer.issuer_authentication.assign(item.value.bytes,
                                                item.value.bytes + item.value.length);
        } else if (item.tag == 0x71 || item.tag == 0x72) {
            if (static_cast<int>(answer.scripts.size()) >= kMaxScripts) return false;
            Script s;
            s.before_final_cryptogram = item.tag == 0x71;
            std::vector<Item> inner;
            if (!parse_ber(item.value.bytes, item.value.length, inner)) return false;
            for (const Item& i : inner) {
                if (i.tag == 0x9F18) {
                    if (i.value.length != 4) return false;
                    std::memcpy(s.id, i.value.bytes, 4);
                } else if (i.tag == 0x86) {
                    if (i.value.length < 4 || i.value.length > 261) return false;
                    s.commands.emplace_back(i.value.bytes, i.value.bytes + i.value.length);
                }
            }
            answer.scripts.push_back(std::move(s));
        }
    }
    return true;
}

// Runs one script's commands; `result` gets its DF31 entry.  A transport error stops the flow.
int run_script(const Script& s, u8 (&result)[5]) {
    result[0] = 0x20;
    std::memcpy(result + 1, s.id, 4);
    int number = 0;
    for (const Bytes& command : s.commands) {
        ++number;
        Response r;
        const int rc = exchange(command.data(), static_cast<int>(command.size()), r);
        if (rc != 0) return rc;
        const u8 sw1 = r.length >= 2 ? r.bytes[r.length - 2] : 0;
        if (!(r.ends_9000() || sw1 == 0x62 || sw1 == 0x63)) {
            result[0] = static_cast<u8>(0x10 | (number < 15 ? number : 15));
            break;
        }
    }
    return 0;
}

bool dol_lists(const u8* list, int length, unsigned wanted) {
    bool found = false;
    for_each_dol_entry(list, length, [&](unsigned tag, int) { found = found || tag == wanted; });
    return found;
}

int complete_transaction(Flow& f, const char* response_code, const IssuerAnswer& answer,
                         Bytes& field) {
    f.terminal.response_code[0] = static_cast<u8>(response_code[0]);
    f.terminal.response_code[1] = static_cast<u8>(response_code[1]);
    f.terminal.issuer_authentication = answer.issuer_authentication;

    const Bytes& iad = answer.issuer_authentication;
    if (!iad.empty() && (f.card.aip[0] & 0x04) != 0 &&
        !dol_lists(f.card.cdol2, f.card.cdol2_len, 0x91)) {
        Bytes command = {0x00, 0x82, 0x00, 0x00, static_cast<u8>(iad.size())};
        command.insert(command.end(), iad.begin(), iad.end());
        Response r;
        // A refusal is the card's to judge in its final cryptogram.
        const int rc = exchange(command.data(), static_cast<int>(command.size()), r);
        if (rc != 0) return rc;
    }

    std::vector<std::array<u8, 5>> results(answer.scripts.size());
    auto run_scripts = [&](bool before) {
        for (std::size_t i = 0; i < answer.scripts.size(); ++i) {
            if (answer.scripts[i].before_final_cryptogram != before) continue;
            u8 result[5];
            const int rc = run_script(answer.scripts[i], result);
            if (rc != 0) return rc;
            std::memcpy(results[i].data(), result, 5);
        }
        return 0;
    };
    int rc = run_scripts(true);
    if (rc != 0) return rc;

    if (f.card.cdol2_len == 0) return kFailed;
    const bool approved = std::strcmp(response_code, "00") == 0 ||
                          std::strcmp(response_code, "10") == 0 ||
                          std::strcmp(response_code, "11") == 0;
    Cryptogram c;
    rc = f.generate_ac(approved ? 0x40 : 0x00, f.card.cdol2, f.card.cdol2_len, c);
    if (rc != 0) return rc;
    rc = run_scripts(false);
    if (rc != 0) return rc;

    field = field55(f, c);
    if (!results.empty()) {
        field.insert(field.end(), {0xDF, 0x31, static_cast<u8>(5 * results.size())});
        for (const auto& r : results)
            field.insert(field.end(), r.begin(), r.end());
    }
    return 0;
}

}  // namespace
}  // namespace vemo::fincard

extern "C" {

FINCARD_API int FINCARD_STDCALL pboc_get55data(int TransType, const unsigned char* Amount,
                                               unsigned char* PanSeq, unsigned char* CardNo,
                                               int* CardNoLen, unsigned char* Field55,
                                               int* Field55Len) {
    using namespace vemo::fincard;
    if (!valid_type(TransType) || !valid_amount(Amount) || !PanSeq || !CardNo || !CardNoLen ||
        !Field55 || !Field55Len)
        return kBadArgument;
    Flow f;
    const auto records_read = [&](const Flow& read) {
        put_card_number(read, CardNo, CardNoLen);
        *PanSeq = read.card.pan_sequence;
    };
    return cryptogram_flow(f, TransType, Amount, records_read, Field55, Field55Len);
}

FINCARD_API int FINCARD_STDCALL pboc_genarqc(int TransType, const unsigned char* Amount,
                                             unsigned char* Field55, int* Field55Len) {
    using namespace vemo::fincard;
    if (!valid_type(TransType) || !valid_amount(Amount) || !Field55 || !Field55Len)
        return kBadArgument;
    Flow f;
    return cryptogram_flow(f, TransType, Amount, {}, Field55, Field55Len);
}

FINCARD_API int FINCARD_STDCALL pboc_geticinformation(
    int TransType, const unsigned char* Amount, unsigned char* Name, int* NameLen,
    unsigned char* Track1, int* Track1Len, unsigned char* IdNumber, int* IdNumberLen,
    unsigned char* IdType, unsigned char* Expiry, unsigned char* PanSeq, unsigned char* CardNo,
    int* CardNoLen, unsigned char* Field55, int* Field55Len, unsigned char* Balance,
    unsigned char* BalanceLimit, unsigned char* SingleLimit) {
    using namespace vemo::fincard;
    if (!valid_type(TransType) || !valid_amount(Amount) || !Name || !NameLen || !Track1 ||
        !Track1Len || !IdNumber || !IdNumberLen || !IdType || !Expiry || !PanSeq || !CardNo ||
        !CardNoLen || !Field55 || !Field55Len || !Balance || !BalanceLimit || !SingleLimit)
        return kBadArgument;
    const auto records_read = [&](const Flow& read) {
        const CardData& d = read.card;
        const bool has_name = d.name_len > 0;
        const u8* name = has_name ? d.name : d.name_extended;
        const int name_len = has_name ? d.name_len : d.name_extended_len;
        std::memcpy(Name, name, static_cast<std::size_t>(name_len));
        *NameLen = name_len;
        std::memcpy(Track1, d.track1, static_cast<std::size_t>(d.track1_len));
        *Track1Len = d.track1_len;
        std::memcpy(IdNumber, d.id_number, FINCARD_IDNUMBER_SIZE);
        *IdNumberLen = d.id_number_len;
        *IdType = d.id_type;
        std::memcpy(Expiry, d.expiry, 3);
        *PanSeq = d.pan_sequence;
        put_card_number(read, CardNo, CardNoLen);
    };
    Flow f;
    int rc = cryptogram_flow(f, TransType, Amount, records_read, Field55, Field55Len);
    if (rc == 0) rc = get_amount(f, 0x9F79, Balance);
    if (rc == 0) rc = get_amount(f, 0x9F77, BalanceLimit);
    if (rc == 0) rc = get_amount(f, 0x9F78, SingleLimit);
    return rc;
}

FINCARD_API int FINCARD_STDCALL pboc_electronicbalance(unsigned char* Balance) {
    using namespace vemo::fincard;
    if (!Balance) return kBadArgument;
    Flow f;
    const int rc = f.start(0x31, nullptr);
    if (rc != 0) return rc;
    return get_amount(f, 0x9F79, Balance);
}

FINCARD_API int FINCARD_STDCALL pboc_gettraderecord(char* TradeRecord) {
    using namespace vemo::fincard;
    if (!TradeRecord) return kBadArgument;
    TradeRecord[0] = '\0';
    Flow f;
    std::string text;
    const int rc = read_transaction_log(f, text);
    if (rc != 0) return rc;
    std::memcpy(TradeRecord, text.c_str(), text.size() + 1);
    return 0;
}

FINCARD_API int FINCARD_STDCALL pboc_arqcexeicscript(const char* AuthRespCode,
                                                     const char* IssuerData, unsigned char* Field55,
                                                     int* Field55Len) {
    using namespace vemo::fincard;
    if (!AuthRespCode || !IssuerData || !Field55 || !Field55Len) return kBadArgument;
    if (std::strlen(AuthRespCode) != 2) return kBadArgument;
    IssuerAnswer answer;
    if (!parse_issuer_data(IssuerData, answer)) return kBadArgument;

    Flow f;
    int rc = kFailed;
    Bytes field;
    if (take_open_transaction(f)) rc = complete_transaction(f, AuthRespCode, answer, field);
    const int off = power_off();
    if (rc == 0) rc = off;
    if (rc == 0) rc = put_field55(field, Field55, Field55Len);
    return rc;
}

}  // extern "C"
