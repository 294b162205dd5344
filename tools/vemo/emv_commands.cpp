// Card applications: a bank card's number, cardholder data, cryptogram and transaction log
// through the payment-card engine; a social-security card's holder data; an ID card's number.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "cli.h"
#include "fincard/api.h"
#include "texts/emv_text.h"
#include "texts/result_text.h"
#include "texts/tlv_tree.h"

namespace vemo::cli {
namespace {

using texts::Lang;
constexpr Lang kEn = Lang::English;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNoCardInChannel = 0x35;
constexpr std::uint8_t kAtIcPosition = 0x33;
constexpr std::uint8_t kAtMagPosition = 0x32;
constexpr int kTransactionGoods = 0x00;

// The engine's results, and the reader's as it passes them on (their low 8 bits).
std::string engine_message(int rc, Lang lang) {
    switch (rc) {
        case FINCARD_FAILED:
            return texts::Pair{"卡片缺少流程所需的数据对象，或拒绝了命令（不是 90 00）",
                               "the card lacks a data object the flow needs, or refused a "
                               "command (not 90 00)"}
                .in(lang);
        case FINCARD_BAD_ARGUMENT:
            return texts::Pair{"参数错误", "bad argument"}.in(lang);
        case FINCARD_SELECT_FAILED:
            return texts::Pair{"卡片没有可选择的支付应用",
                               "the card has no payment application it would select"}
                .in(lang);
    }
    return texts::result_text(rc, lang);
}

// The flows' results: 1 is the card's refusal, the rest the failing command's.
std::string flow_message(int rc, Lang lang) {
    if (rc == 1)
        return texts::Pair{"卡片返回的状态不是预期的状态",
                           "the card answered with another status than expected"}
            .in(lang);
    return texts::result_text(rc, lang);
}

// A card at the IC-card position (or, for the RF field, at either position the antenna reaches):
// feeds one when the channel is empty.
bool card_in_place(Context& c, bool rf) {
    unsigned char d[32] = {};
    if (c.call("card position", [&](char* r) {
            return Vemo_CheckCardPosition(c.handle, c.use_addr, c.mac_addr, d, r);
        }))
        return false;
    if (d[0] == kAtIcPosition || (rf && d[0] == kAtMagPosition)) return true;
    if (d[0] == kNoCardInChannel) {
        c.out() << "no card in the channel: feeding one to the IC-card position\n";
        return run_command(c, "feed", {"2", "20"}) == 0;
    }
    return c.call("move card to the IC-card position", [&](char* r) {
        return Vemo_MoveCard(c.handle, c.use_addr, c.mac_addr, '1', r);
    }) == 0;
}

// The card number through the engine with the library's callbacks, which stay registered for
// the engine's other flows.
bool read_card_number(Context& c, bool rf, Bytes& number) {
    if (!card_in_place(c, rf)) return false;
    unsigned char no[FINCARD_CARDNO_MAX] = {};
    int len = 0;
    const int rc = c.call(
        rf ? "card number over the RF field" : "card number",
        [&](char*) {
            return (rf ? Vemo_TypeAReadICCardNum : Vemo_ReadICCardNum)(c.handle, c.use_addr,
                                                                       c.mac_addr, &len, no);
        },
        engine_message);
    if (rc) return false;
    number.assign(no, no + std::clamp(len, 0, FINCARD_CARDNO_MAX));
    return true;
}

// A length the engine reports, within the buffer's `most` bytes.
std::size_t clamped(int len, int most) {
    return static_cast<std::size_t>(std::clamp(len, 0, most));
}

// The card number, expiry and service code of track-2 equivalent data; its bytes as "track2".
void show_track2(Context& c, const Bytes& t2) {
    c.field("track2", hex(t2.data(), t2.size(), ""));
    const auto track = texts::decode_track2(t2.data(), t2.size());
    if (!track) {
        c.out() << "track-2 equivalent data (not decodable): " << hex(t2.data(), t2.size()) << "\n";
        return;
    }
    c.out() << "card number: " << track->pan << "\n";
    c.field("card_number", track->pan);
    if (!track->expiry.empty()) {
        const std::string expiry =
            "20" + track->expiry.substr(0, 2) + "-" + track->expiry.substr(2);
        c.out() << "expiry: " << expiry << "\n";
        c.field("expiry", expiry);
    }
    if (!track->service_code.empty()) {
        c.out() << "service code: " << track->service_code << "\n";
        c.field("service_code", track->service_code);
    }
}

bool take_rf(Args& a) {
    const auto it = std::find(a.begin(), a.end(), "--rf");
    if (it == a.end()) return false;
    a.erase(it);
    return true;
}

int card_number(Context& c, const Args& args) {
    Args a = args;
    const bool rf = take_rf(a);
    if (!a.empty()) throw UsageError{"usage: card-number [--rf]"};
    Bytes t2;
    if (!read_card_number(c, rf, t2)) return 1;
    if (t2.empty()) {
        c.out() << "the card gave no track-2 equivalent data\n";
        c.field("track2", "");
        return 0;
    }
    show_track2(c, t2);
    c.out() << "track-2 equivalent data: " << hex(t2.data(), t2.size()) << "\n";
    return 0;
}

// "12.34" (at most 10 digits before the point, 2 after) as 12 BCD digits of minor units.
Bytes amount_bcd(const std::string& text) {
    const std::size_t point = text.find('.');
    const std::string units = text.substr(0, point);
    std::string cents = point == std::string::npos ? "" : text.substr(point + 1);
    const auto all_digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    if (units.empty() || units.size() > 10 || cents.size() > 2 || !all_digits(units) ||
        !all_digits(cents) || (point != std::string::npos && cents.empty()))
        throw UsageError{"'" + text +
                         "' is not an amount (like 1.00, at most 10 digits before the point)"};
    cents.resize(2, '0');
    const std::string digits = std::string(10 - units.size(), '0') + units + cents;
    Bytes out(6);
    for (std::size_t i = 0; i < 6; ++i)
        out[i] = static_cast<std::uint8_t>((digits[2 * i] - '0') << 4 | (digits[2 * i + 1] - '0'));
    return out;
}

// One line per object, inner objects indented under their template; a value that is a text
// shows it beside its bytes.  Returns the objects as fields: tag, name, length, the value's bytes
// (and text) or the inner objects.
Value::List show_tlv_nodes(Context& c, const std::vector<texts::TlvNode>& nodes, int depth) {
    Value::List list;
    for (const texts::TlvNode& n : nodes) {
        const std::string tag =
            std::string(static_cast<std::size_t>(2 * depth), ' ') + texts::tlv_tag_hex(n.tag);
        const std::string name = texts::emv_tag_name(n.tag, kEn);
        const std::string text = texts::tlv_value_text(n);
        c.printf("  %-5s %-40s %2zu  %s%s\n", tag.c_str(), name.empty() ? "?" : name.c_str(),
                 n.length, n.constructed ? "" : hex(n.value.data(), n.value.size()).c_str(),
                 text.empty() ? "" : ("  \"" + text + "\"").c_str());
        Value::Object object{{"tag", texts::tlv_tag_hex(n.tag)}};
        if (!name.empty())
            object.emplace_back("name",
                                in_both([&](Lang l) { return texts::emv_tag_name(n.tag, l); }));
        object.emplace_back("length", n.length);
        const Value::List inner = show_tlv_nodes(c, n.children, depth + 1);
        if (n.constructed) {
            object.emplace_back("objects", inner);
        } else {
            object.emplace_back("value", hex(n.value.data(), n.value.size(), ""));
            if (!text.empty()) object.emplace_back("value_text", text);
        }
        list.push_back(std::move(object));
    }
    return list;
}

// The objects of a TLV list; where the list breaks, the objects before the break and where and
// how it breaks.  The fields "tlv" and "tlv_break".
void show_tlv(Context& c, const unsigned char* data, int len) {
    const texts::TlvTree tree = texts::parse_tlv_tree(data, static_cast<std::size_t>(len));
    c.field("tlv", show_tlv_nodes(c, tree.nodes, 0));
    if (!tree.ok()) {
        c.out() << "  (" << texts::tlv_break_text(tree, kEn) << ")\n";
        c.field("tlv_break", in_both([&](Lang l) { return texts::tlv_break_text(tree, l); }));
    }
}

int emv_arqc(Context& c, bool rf, const Args& a) {
    if (a.size() != 1) throw UsageError{"usage: emv arqc AMOUNT [--rf]"};
    const Bytes amount = amount_bcd(a[0]);
    Bytes t2;
    if (!read_card_number(c, rf, t2)) return 1;
    unsigned char field55[FINCARD_FIELD55_MAX];
    int len = 0;
    if (c.call(
            "cryptogram",
            [&](char*) { return pboc_genarqc(kTransactionGoods, amount.data(), field55, &len); },
            engine_message))
        return 1;
    len = std::clamp(len, 0, FINCARD_FIELD55_MAX);
    c.out() << "ARQC for " << texts::amount_text(amount.data()) << "\n";
    c.out() << "field 55 (" << len << " bytes): " << hex(field55, static_cast<std::size_t>(len), "")
            << "\n";
    c.field("amount", texts::amount_text(amount.data()));
    c.field("field55", hex(field55, static_cast<std::size_t>(len), ""));
    show_tlv(c, field55, len);
    return 0;
}

int emv_info(Context& c, bool rf, const Args& a) {
    if (!a.empty()) throw UsageError{"usage: emv info [--rf]"};
    Bytes t2;
    if (!read_card_number(c, rf, t2)) return 1;
    const unsigned char no_amount[6] = {};
    unsigned char name[FINCARD_NAME_MAX], track1[FINCARD_TRACK1_MAX], id[FINCARD_IDNUMBER_SIZE];
    unsigned char id_type = 0, expiry[3], pan_seq = 0, card_no[FINCARD_CARDNO_MAX];
    unsigned char field55[FINCARD_FIELD55_MAX], balance[6], limit[6], single[6];
    int name_len = 0, track1_len = 0, id_len = 0, card_no_len = 0, field55_len = 0;
    if (c.call(
            "cardholder information",
            [&](char*) {
                return pboc_geticinformation(kTransactionGoods, no_amount, name, &name_len, track1,
                                             &track1_len, id, &id_len, &id_type, expiry, &pan_seq,
                                             card_no, &card_no_len, field55, &field55_len, balance,
                                             limit, single);
            },
            engine_message))
        return 1;
    show_track2(c, Bytes(card_no, card_no + std::clamp(card_no_len, 0, FINCARD_CARDNO_MAX)));
    const std::string expiry_date = "20" + texts::bcd_digits(expiry, 1) + "-" +
                                    texts::bcd_digits(expiry + 1, 1) + "-" +
                                    texts::bcd_digits(expiry + 2, 1);
    c.out() << "expiry date (5F24): " << expiry_date << "\n";
    c.printf("PAN sequence number: %02X\n", pan_seq);
    const std::string holder = printable(name, clamped(name_len, FINCARD_NAME_MAX));
    c.out() << "cardholder name: " << holder << "\n";
    c.field("expiry_date", expiry_date);
    c.field("pan_sequence", hex(&pan_seq, 1));
    c.field("cardholder_name", holder);
    if (id_len > 0) {
        const std::string type = texts::id_type_text(id_type, kEn);
        const std::string number = printable(id, clamped(id_len, FINCARD_IDNUMBER_SIZE));
        c.out() << "cardholder ID: " << number << " ("
                << (type.empty() ? "type " + std::to_string(id_type) : type) << ")\n";
        c.field("cardholder_id", number);
        Value::Object kind{{"bytes", hex(&id_type, 1)}};
        if (!type.empty())
            kind.emplace_back("text",
                              in_both([&](Lang l) { return texts::id_type_text(id_type, l); }));
        c.field("cardholder_id_type", kind);
    }
    if (track1_len > 0) {
        const std::string track1_text = printable(track1, clamped(track1_len, FINCARD_TRACK1_MAX));
        c.out() << "track-1 discretionary data: " << track1_text << "\n";
        c.field("track1_discretionary", track1_text);
    }
    c.out() << "electronic cash: balance " << texts::amount_text(balance) << ", balance limit "
            << texts::amount_text(limit) << ", single-transaction limit "
            << texts::amount_text(single) << "\n";
    c.field("balance", texts::amount_text(balance));
    c.field("balance_limit", texts::amount_text(limit));
    c.field("single_limit", texts::amount_text(single));
    return 0;
}

int emv_log(Context& c, bool rf, const Args& a) {
    if (!a.empty()) throw UsageError{"usage: emv log [--rf]"};
    Bytes t2;
    if (!read_card_number(c, rf, t2)) return 1;
    std::vector<char> text(FINCARD_TRADE_RECORD_MAX, '\0');
    if (c.call(
            "transaction log", [&](char*) { return pboc_gettraderecord(text.data()); },
            engine_message))
        return 1;
    const auto entries = texts::parse_trade_record(text.data());
    if (!entries) {
        c.out() << "transaction log (not in the lettered format): " << text.data() << "\n";
        c.field("log_text", std::string(text.data()));
        return 0;
    }
    c.out() << "transaction log: " << entries->size() << " entries, newest first\n";
    int n = 0;
    Value::List list;
    for (const texts::LogEntry& e : *entries) {
        std::string merchant = e.merchant;
        merchant.erase(merchant.find_last_not_of(' ') + 1);
        const std::string date =
            "20" + e.date.substr(0, 2) + "-" + e.date.substr(2, 2) + "-" + e.date.substr(4, 2);
        const std::string time =
            e.time.substr(0, 2) + ":" + e.time.substr(2, 2) + ":" + e.time.substr(4, 2);
        c.printf(
            "  %2d  %s %s  amount %s  other %s  type %s  currency %s  "
            "country %s  ATC %u  merchant \"%s\"\n",
            ++n, date.c_str(), time.c_str(), texts::amount_text(e.amount).c_str(),
            texts::amount_text(e.amount_other).c_str(), e.type.c_str(), e.currency.c_str(),
            e.country.c_str(), e.atc, merchant.c_str());
        list.push_back(Value::Object{{"date", date},
                                     {"time", time},
                                     {"amount", texts::amount_text(e.amount)},
                                     {"amount_other", texts::amount_text(e.amount_other)},
                                     {"type", e.type},
                                     {"currency", e.currency},
                                     {"country", e.country},
                                     {"atc", e.atc},
                                     {"merchant", merchant}});
    }
    c.field("entries", list);
    return 0;
}

int emv(Context& c, const Args& args) {
    Args a = args;
    const bool rf = take_rf(a);
    const std::string sub = a.empty() ? "" : a[0];
    const Args rest = a.empty() ? Args{} : Args(a.begin() + 1, a.end());
    if (sub == "info") return emv_info(c, rf, rest);
    if (sub == "arqc") return emv_arqc(c, rf, rest);
    if (sub == "log") return emv_log(c, rf, rest);
    throw UsageError{"usage: emv info|arqc AMOUNT|log [--rf]"};
}

// GBK text (up to its NUL padding) in UTF-8; bytes iconv cannot convert as "?".
std::string gbk_to_utf8(const unsigned char* bytes, std::size_t n) {
    n = static_cast<std::size_t>(std::find(bytes, bytes + n, 0) - bytes);
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return hex(bytes, n);
    std::vector<char> in(bytes, bytes + n);
    char* src = in.data();
    std::size_t left = n;
    while (left > 0) {
        char buf[256];
        char* dst = buf;
        std::size_t room = sizeof buf;
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += '?';  // not GBK: skip the byte
            ++src;
            --left;
        }
    }
    iconv_close(cd);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

int social_security(Context& c, const Args& a) {
    const bool card_id = a.size() == 1 && a[0] == "--card-id";
    if (!a.empty() && !card_id) throw UsageError{"usage: social-security [--card-id]"};
    if (!card_in_place(c, false)) return 1;
    unsigned char number[18] = {}, name[30] = {}, gender = 0, nation = 0, place[3] = {};
    unsigned char date[4] = {}, card_no[9] = {};
    if (c.call(
            "social-security card",
            [&](char*) {
                if (card_id)
                    return Vemo_AutoReadSocialSecurityInfoAndCardID(
                        c.handle, c.use_addr, c.mac_addr, number, name, &gender, &nation, place,
                        date, card_no);
                return Vemo_AutoReadSocialSecurityInfo(c.handle, c.use_addr, c.mac_addr, number,
                                                       name, &gender, &nation, place, date);
            },
            flow_message))
        return 1;
    if (std::all_of(std::begin(number), std::end(number), [](unsigned char b) { return b == 0; })) {
        c.out() << "nothing read: the automatic read is for T=0 social-security cards\n";
        return 0;
    }
    const std::string d = texts::bcd_digits(date, 4);
    const std::string birth_date = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
    const std::string g = texts::gender_word(gender, kEn);
    const std::string nation_name = texts::nation_name(nation, kEn);
    c.out() << "social-security number: " << printable(number, sizeof number) << "\n"
            << "name: " << gbk_to_utf8(name, sizeof name) << "\n";
    c.printf("gender: %s (code %02X)\n", g.empty() ? "undefined" : g.c_str(), gender);
    c.printf("nation: %s (code %02X)\n", nation_name.empty() ? "undefined" : nation_name.c_str(),
             nation);
    c.out() << "birth place: " << texts::bcd_digits(place, 3) << "\n"
            << "birth date: " << birth_date << "\n";
    // A code without a word has no "text".
    auto code = [](std::uint8_t byte, std::string (*word)(std::uint8_t, Lang)) {
        Value::Object f{{"bytes", hex(&byte, 1)}};
        if (!word(byte, Lang::English).empty())
            f.emplace_back("text", in_both([&](Lang l) { return word(byte, l); }));
        return f;
    };
    c.field("social_security_number", printable(number, sizeof number));
    c.field("name", gbk_to_utf8(name, sizeof name));
    c.field("gender", code(gender, texts::gender_word));
    c.field("nation", code(nation, texts::nation_name));
    c.field("birth_place", texts::bcd_digits(place, 3));
    c.field("birth_date", birth_date);
    if (card_id) {
        c.out() << "card number: " << printable(card_no, sizeof card_no) << "\n";
        c.field("card_number", printable(card_no, sizeof card_no));
    }
    return 0;
}

int id_card(Context& c, const Args& a) {
    if (!a.empty()) throw UsageError{"usage: id-card"};
    char id[16] = {};
    if (c.call("ID card number",
               [&](char* r) { return Vemo_GetIdCardNo(c.handle, c.use_addr, c.mac_addr, id, r); }))
        return 1;
    c.out() << "ID card number: " << id << "\n";
    c.field("id_card_number", std::string(id));
    return 0;
}

CommandRegistrar registrar({
    {"card-number", "[--rf]",
     "a bank card's number and expiry through the payment-card engine (feeds a card when the "
     "channel is empty)",
     card_number},
    {"emv", "info|arqc AMOUNT|log [--rf]",
     "cardholder data and electronic-cash balance, an ARQC with its field 55, the transaction log",
     emv},
    {"social-security", "[--card-id]",
     "a social-security card's holder data (and card number), the card at the IC-card position",
     social_security},
    {"id-card", "", "the number of the ID card in the RF field", id_card},
});

}  // namespace
}  // namespace vemo::cli
