#include "pboc_app.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "apdu_engine.h"
#include "chip_file.h"

namespace vemo::sim::pboc {
namespace {

using apdu::Bytes;
using apdu::Command;
using apdu::Df;
using apdu::Engine;
using apdu::json;
using apdu::Response;
namespace sw = apdu::sw;

constexpr std::uint16_t kDataNotFound = 0x6A88;
constexpr std::uint16_t kPinBlocked = 0x6983;

// ---- BER-TLV reading ------------------------------------------------------------------------

struct Tlv {
    std::uint32_t tag = 0;
    bool constructed = false;
    Bytes value;
};

// A tag at data[at]: one byte, or more while the low five bits of the first are all ones and
// the following bytes have bit 8 set.
bool read_tag(const Bytes& d, std::size_t& at, std::uint32_t& tag, bool* constructed = nullptr) {
    if (at >= d.size()) return false;
    const std::uint8_t first = d[at++];
    if (constructed) *constructed = (first & 0x20) != 0;
    tag = first;
    if ((first & 0x1F) != 0x1F) return true;
    for (int n = 0; n < 3; ++n) {
        if (at >= d.size()) return false;
        const std::uint8_t b = d[at++];
        tag = (tag << 8) | b;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The data objects of `d`, one level; false when one runs past the end.
bool parse(const Bytes& d, std::vector<Tlv>& out) {
    std::size_t at = 0;
    while (at < d.size()) {
        if (d[at] == 0x00 || d[at] == 0xFF) {  // padding between objects
            ++at;
            continue;
        }
        Tlv t;
        if (!read_tag(d, at, t.tag, &t.constructed) || at >= d.size()) return false;
        std::size_t len = d[at++];
        if (len & 0x80) {
            const std::size_t n = len & 0x7F;
            if (n == 0 || n > 2 || at + n > d.size()) return false;
            len = 0;
            for (std::size_t i = 0; i < n; ++i)
                len = (len << 8) | d[at++];
        }
        if (len > d.size() - at) return false;
        t.value.assign(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + len));
        at += len;
        out.push_back(std::move(t));
    }
    return true;
}

// The first `tag` in `d`, looking inside constructed objects too.
std::optional<Bytes> find(const Bytes& d, std::uint32_t tag) {
    std::vector<Tlv> items;
    if (!parse(d, items)) return std::nullopt;
    for (const Tlv& t : items) {
        if (t.tag == tag) return t.value;
        if (t.constructed)
            if (auto inner = find(t.value, tag)) return inner;
    }
    return std::nullopt;
}

struct DolEntry {
    std::uint32_t tag;
    std::size_t length;
};

std::optional<std::vector<DolEntry>> parse_dol(const Bytes& list) {
    std::vector<DolEntry> out;
    std::size_t at = 0;
    while (at < list.size()) {
        DolEntry e{};
        if (!read_tag(list, at, e.tag) || at >= list.size()) return std::nullopt;
        e.length = list[at++];
        out.push_back(e);
    }
    return out;
}

std::size_t dol_size(const std::vector<DolEntry>& dol) {
    std::size_t n = 0;
    for (const DolEntry& e : dol)
        n += e.length;
    return n;
}

// The values the terminal sent for the entries of `dol` in `data` (as long as `dol_size`).
void split_dol(const std::vector<DolEntry>& dol, const Bytes& data,
               std::map<std::uint32_t, Bytes>& values) {
    std::size_t at = 0;
    for (const DolEntry& e : dol) {
        values[e.tag] = Bytes(data.begin() + static_cast<long>(at),
                              data.begin() + static_cast<long>(at + e.length));
        at += e.length;
    }
}

// ---- the card file --------------------------------------------------------------------------

using chipfile::exactly;
using chipfile::from_to;
using chipfile::hex_field;
using chipfile::Need;

bool number_field(const json& s, const char* key, long max, long& out, std::string& error) {
    if (!s.contains(key)) return true;
    if (!s[key].is_number_integer() || s[key].get<long>() < 0 || s[key].get<long>() > max) {
        error = std::string("\"") + key + "\" must be a number from 0 to " + std::to_string(max);
        return false;
    }
    out = s[key].get<long>();
    return true;
}

bool bcd(const Bytes& b) {
    for (std::uint8_t v : b)
        if ((v >> 4) > 9 || (v & 0x0F) > 9) return false;
    return true;
}

Bytes two_bytes(unsigned v) {
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

bool pin_digits(const std::string& pin) {
    return pin.size() >= 4 && pin.size() <= 12 &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The PIN of a plaintext PIN block of format 2: control nibble 2, the digit count N (4..12), the
// N digits, F filler to the end of the eight bytes; nullopt for any other block.
std::optional<std::string> pin_of_block(const Bytes& block) {
    if (block.size() != 8 || (block[0] >> 4) != 0x2) return std::nullopt;
    const std::size_t n = block[0] & 0x0F;
    if (n < 4 || n > 12) return std::nullopt;
    std::string pin;
    for (std::size_t i = 0; i < 14; ++i) {
        const std::uint8_t b = block[1 + i / 2];
        const int nibble = i % 2 ? b & 0x0F : b >> 4;
        if (i < n && nibble > 9) return std::nullopt;
        if (i >= n && nibble != 0xF) return std::nullopt;
        if (i < n) pin += static_cast<char>('0' + nibble);
    }
    return pin;
}

// ---- the application ------------------------------------------------------------------------

// Cryptogram information data: the kind of cryptogram in bits 8-7.
constexpr std::uint8_t kAac = 0x00, kTc = 0x40, kArqc = 0x80;
// AIP byte 1: SDA, DDA, issuer authentication and CDA need commands and keys this application
// does not have (INTERNAL and EXTERNAL AUTHENTICATE, an ICC key pair), so no card file may
// advertise them.  Cardholder verification (by the terminal: online PIN, signature) and
// terminal risk management need nothing of the card.
constexpr std::uint8_t kUnsupportedAip = 0x40 | 0x20 | 0x04 | 0x01;

// Authorisation response codes with which the issuer approves (8A, two ASCII characters).
bool approved(const Bytes& response_code) {
    static const Bytes kApproved[] = {{'0', '0'}, {'1', '0'}, {'1', '1'}};
    return std::find(std::begin(kApproved), std::end(kApproved), response_code) !=
           std::end(kApproved);
}

class PbocApplication : public apdu::Application {
  public:
    static std::unique_ptr<apdu::Application> make(const json& s, std::string& error) {
        auto app = std::make_unique<PbocApplication>();
        app->section_ = s;
        Bytes key;
        long atc = 0, last_online = 0, limit = 3, tries = -1;
        if (!hex_field(s, "aip", exactly(2), Need::Required, app->aip_, error) ||
            !hex_field(s, "afl", from_to(4, 252), Need::Required, app->afl_, error) ||
            !hex_field(s, "ac_key", exactly(16), Need::Required, key, error) ||
            !number_field(s, "atc", 0xFFFF, atc, error) ||
            !number_field(s, "last_online_atc", 0xFFFF, last_online, error) ||
            !number_field(s, "pin_try_limit", 15, limit, error) ||
            !number_field(s, "pin_tries", 15, tries, error) ||
            !hex_field(s, "ec_balance", exactly(6), Need::Optional, app->balance_, error) ||
            !hex_field(s, "ec_balance_limit", exactly(6), Need::Optional, app->balance_limit_,
                       error) ||
            !hex_field(s, "ec_single_limit", exactly(6), Need::Optional, app->single_limit_,
                       error) ||
            !hex_field(s, "log_entry", exactly(2), Need::Optional, app->log_entry_, error) ||
            !hex_field(s, "log_format", from_to(2, 252), Need::Optional, app->log_format_, error))
            return nullptr;
        if (app->aip_[0] & kUnsupportedAip) {
            error =
                "\"aip\" advertises what the application does not do: offline data "
                "authentication (SDA, DDA, CDA) or issuer authentication";
            return nullptr;
        }
        if (s.contains("pin")) {
            if (!s["pin"].is_string() || !pin_digits(s["pin"].get<std::string>())) {
                error = "\"pin\" must be a text of 4 to 12 digits";
                return nullptr;
            }
            app->pin_ = s["pin"].get<std::string>();
        }
        if (tries < 0) tries = limit;
        if (limit == 0 || tries > limit) {
            error = "\"pin_try_limit\" must be 1 to 15, \"pin_tries\" at most the limit";
            return nullptr;
        }
        if (app->afl_.size() % 4) {
            error = "\"afl\" must be whole 4-byte entries";
            return nullptr;
        }
        for (const Bytes* amount : {&app->balance_, &app->balance_limit_, &app->single_limit_})
            if (!bcd(*amount)) {
                error = "the electronic-cash amounts must be 12 BCD digits";
                return nullptr;
            }
        if (app->log_entry_.empty() != app->log_format_.empty() ||
            (!app->log_entry_.empty() &&
             (app->log_entry_[0] < 1 || app->log_entry_[0] > 30 || app->log_entry_[1] == 0))) {
            error = "\"log_entry\" (SFI 1..30, records) and \"log_format\" go together";
            return nullptr;
        }
        if (!app->log_format_.empty()) {
            auto format = parse_dol(app->log_format_);
            if (!format || dol_size(*format) == 0 || dol_size(*format) > 254) {
                error = "\"log_format\" must be a data object list of 1 to 254 bytes";
                return nullptr;
            }
            app->log_dol_ = std::move(*format);
        }
        std::copy(key.begin(), key.end(), app->key_.begin());
        app->atc_ = static_cast<std::uint16_t>(atc);
        app->last_online_atc_ = static_cast<std::uint16_t>(last_online);
        app->pin_try_limit_ = static_cast<std::uint8_t>(limit);
        app->pin_tries_ = static_cast<std::uint8_t>(tries);
        return app;
    }

    std::optional<Response> handle(Engine& engine, Df& df, const Command& c) override {
        (void)engine;
        if (c.cla == 0x00 && c.ins == 0x20 && has_pin()) return verify(c);
        if (c.cla != 0x80) return std::nullopt;
        switch (c.ins) {
            case 0xA8:
                return get_processing_options(df, c);
            case 0xAE:
                return generate_ac(df, c);
            case 0xCA:
                return get_data(c);
        }
        return std::nullopt;
    }

    // A new selection or session starts a new transaction.
    void selected(Engine& engine, Df& df) override {
        (void)engine, (void)df;
        end_transaction();
        options_given_ = false;
    }
    void reset() override {
        end_transaction();
        options_given_ = false;
    }

    json save() const override {
        json out = section_;
        out["kind"] = "pboc";
        out["atc"] = atc_;
        out["last_online_atc"] = last_online_atc_;
        if (has_pin()) out["pin_tries"] = pin_tries_;
        return out;
    }

  private:
    enum class State { Idle, Processing, Online };
    // The offline PIN in the current transaction.
    enum class Verification { None, Passed, Failed };

    bool has_pin() const { return !pin_.empty(); }

    void end_transaction() {
        state_ = State::Idle;
        values_.clear();
        first_cryptogram_ = kAac;
        verification_ = Verification::None;
    }

    Response verify(const Command& c) {
        if (c.p1 != 0x00 || c.p2 != 0x80) return Response::status(sw::kWrongP1P2);
        if (c.data.size() != 8) return Response::status(sw::kWrongLength);
        if (pin_tries_ == 0) {
            verification_ = Verification::Failed;
            return Response::status(kPinBlocked);
        }
        const auto entered = pin_of_block(c.data);
        if (!entered) return Response::status(sw::kWrongData);
        if (*entered != pin_) {
            --pin_tries_;
            verification_ = Verification::Failed;
            return Response::status(static_cast<std::uint16_t>(0x63C0 | pin_tries_));
        }
        pin_tries_ = pin_try_limit_;
        verification_ = Verification::Passed;
        return Response::ok();
    }

    // The lists the card's own records define (record templates 70; the log's records are not).
    static std::optional<Bytes> in_records(const Df& df, std::uint32_t tag) {
        for (const auto& ef : df.efs)
            for (const Bytes& record : ef->records)
                if (record[0] == 0x70)
                    if (auto v = find(record, tag)) return v;
        return std::nullopt;
    }

    Response get_processing_options(Df& df, const Command& c) {
        if (c.p1 || c.p2) return Response::status(sw::kWrongP1P2);
        const auto pdol_list = find(df.fci_template(), 0x9F38);
        const auto pdol = parse_dol(pdol_list.value_or(Bytes{}));
        if (!pdol) return Response::status(sw::kNoPreciseDiagnosis);
        const Bytes& d = c.data;
        if (d.size() < 2 || d[0] != 0x83 || d[1] != d.size() - 2 || d[1] != dol_size(*pdol))
            return Response::status(sw::kWrongLength);
        // One transaction per selection: the processing options are given once.
        if (options_given_ || atc_ == 0xFFFF) return Response::status(sw::kConditionsNotSatisfied);
        ++atc_;
        end_transaction();
        options_given_ = true;
        state_ = State::Processing;
        split_dol(*pdol, Bytes(d.begin() + 2, d.end()), values_);
        Bytes value = aip_;
        value.insert(value.end(), afl_.begin(), afl_.end());
        return Response::ok(apdu::tlv(0x80, value));
    }

    Response generate_ac(Df& df, const Command& c) {
        if (c.p2 != 0x00 || (c.p1 & 0x2F)) return Response::status(sw::kWrongP1P2);
        const bool first = state_ == State::Processing;
        if (!first && state_ != State::Online) return Response::status(sw::kConditionsNotSatisfied);
        const auto list = in_records(df, first ? 0x8C : 0x8D);
        const auto dol = parse_dol(list.value_or(Bytes{}));
        if (!list || !dol) return Response::status(sw::kConditionsNotSatisfied);
        if (c.data.size() != dol_size(*dol)) return Response::status(sw::kWrongLength);
        const std::uint8_t asked = c.p1 & 0xC0;
        if (asked == 0xC0) return Response::status(sw::kWrongP1P2);
        std::uint8_t cid;
        split_dol(*dol, c.data, values_);
        if (first) {
            // Online-only: a TC is never given offline; only a decline stays offline.
            cid = asked == kAac ? kAac : kArqc;
        } else {
            if (asked == kArqc) return Response::status(sw::kConditionsNotSatisfied);
            // A TC only for what the issuer approved (when CDOL2 passes its response code).
            const auto code = values_.find(0x8A);
            const bool declined = code != values_.end() && !approved(code->second);
            cid = asked == kTc && !declined ? kTc : kAac;
        }

        // CVR byte 2: the first cryptogram in bits 6-5, the second in bits 8-7 (10: none yet).
        const std::uint8_t first_kind = first ? cid : first_cryptogram_;
        std::uint8_t cvr1 = first_kind == kArqc ? 0x20 : 0x00;
        cvr1 |= first ? 0x80 : (cid == kTc ? 0x40 : 0x00);
        // Bits 3 and 2: the offline PIN verified in this transaction, and failed.
        if (verification_ != Verification::None) cvr1 |= 0x04;
        if (verification_ == Verification::Failed) cvr1 |= 0x02;
        // CVR2 bit 7: the PIN try limit exceeded.
        const std::uint8_t cvr2 = has_pin() && pin_tries_ == 0 ? 0x40 : 0x00;
        const std::uint8_t cvr[4] = {0x03, cvr1, cvr2, 0x00};
        const crypto::Block ac = application_cryptogram(key_, atc_, c.data, cvr);

        Bytes value{cid};
        const Bytes atc = two_bytes(atc_);
        value.insert(value.end(), atc.begin(), atc.end());
        value.insert(value.end(), ac.begin(), ac.end());
        const Bytes iad = {0x07, 0x01, 0x01, cvr[0], cvr[1], cvr[2], cvr[3], 0x01, 0x0A, 0x00,
                           0x00, 0x00, 0x00, 0x00,   0x00,   0x00,   0x00,   0x00, 0x00};
        value.insert(value.end(), iad.begin(), iad.end());

        if (first && cid == kArqc) {
            state_ = State::Online;
            first_cryptogram_ = kArqc;
        } else {
            if (!first && cid == kTc) last_online_atc_ = atc_;
            write_log(df);
            end_transaction();
        }
        return Response::ok(apdu::tlv(0x80, value));
    }

    // The finished transaction as the newest log record.
    void write_log(Df& df) {
        if (log_dol_.empty()) return;
        apdu::Ef* log = df.ef_by_sfi(log_entry_[0]);
        if (!log || log->structure != apdu::Ef::Structure::Records) return;
        Bytes record;
        for (const DolEntry& e : log_dol_) {
            Bytes v = e.tag == 0x9F36        ? two_bytes(atc_)
                      : values_.count(e.tag) ? values_[e.tag]
                                             : Bytes{};
            // Numbers are right-aligned, texts left-aligned, as data object lists have them.
            const bool text = e.tag == 0x9F4E;
            Bytes field(e.length, 0x00);
            const std::size_t n = std::min(v.size(), e.length);
            if (text)
                std::copy(v.begin(), v.begin() + static_cast<long>(n), field.begin());
            else
                std::copy(v.end() - static_cast<long>(n), v.end(),
                          field.end() - static_cast<long>(n));
            record.insert(record.end(), field.begin(), field.end());
        }
        log->records.insert(log->records.begin(), std::move(record));
        if (log->records.size() > log_entry_[1]) log->records.resize(log_entry_[1]);
    }

    Response get_data(const Command& c) {
        const std::uint32_t tag = static_cast<std::uint32_t>(c.p1 << 8 | c.p2);
        Bytes value;
        switch (tag) {
            case 0x9F36:
                value = two_bytes(atc_);
                break;
            case 0x9F13:
                value = two_bytes(last_online_atc_);
                break;
            case 0x9F17:
                if (has_pin()) value = {pin_tries_};
                break;
            case 0x9F79:
                value = balance_;
                break;
            case 0x9F77:
                value = balance_limit_;
                break;
            case 0x9F78:
                value = single_limit_;
                break;
            case 0x9F4D:
                value = log_entry_;
                break;
            case 0x9F4F:
                value = log_format_;
                break;
        }
        if (value.empty()) return Response::status(kDataNotFound);
        return Response::ok(apdu::tlv(tag, value));
    }

    json section_;
    Bytes aip_, afl_;
    crypto::Key key_{};
    std::uint16_t atc_ = 0;
    std::uint16_t last_online_atc_ = 0;
    std::string pin_;  // empty: no offline PIN
    std::uint8_t pin_try_limit_ = 3;
    std::uint8_t pin_tries_ = 3;
    Bytes balance_, balance_limit_, single_limit_;
    Bytes log_entry_, log_format_;
    std::vector<DolEntry> log_dol_;

    State state_ = State::Idle;
    bool options_given_ = false;  // GET PROCESSING OPTIONS answered in this selection
    std::uint8_t first_cryptogram_ = kAac;
    Verification verification_ = Verification::None;
    std::map<std::uint32_t, Bytes> values_;  // what the terminal sent in this transaction
};

apdu::ApplicationRegistrar registrar("pboc", PbocApplication::make);

}  // namespace

crypto::Block application_cryptogram(const crypto::Key& ac_key, std::uint16_t atc,
                                     const crypto::Bytes& generate_ac_data,
                                     const std::uint8_t (&cvr)[4]) {
    const crypto::Block diversifier = {
        0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(atc >> 8), static_cast<std::uint8_t>(atc)};
    const crypto::Key session = crypto::diversify(ac_key, diversifier);
    crypto::Bytes message = generate_ac_data;
    message.push_back(static_cast<std::uint8_t>(atc >> 8));
    message.push_back(static_cast<std::uint8_t>(atc));
    message.insert(message.end(), cvr, cvr + 4);
    return crypto::retail_mac(session, message);
}

}  // namespace vemo::sim::pboc
