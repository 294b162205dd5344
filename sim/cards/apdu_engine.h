// An ISO 7816-4 card operating system for the virtual cards: a file system of DFs and EFs and
// the interindustry commands SELECT, READ RECORD, READ BINARY, GET CHALLENGE and GET RESPONSE.
// It knows nothing of the interface that carries its APDUs; `transmit` applies the rules of the
// transmission protocol the reader uses (T=0: one length byte, the 61xx / 6Cxx procedures).
//
// Applications add their own commands to a DF: a DF's "application" section names a kind, and
// the factory registered for that kind builds the object that is offered the commands while its
// DF (or a DF below it) is selected.
//
// Card file section ("applet"):
//   {"mf": DF}
//   DF: {"fid": "3F00",                     file identifier (optional for DFs below the MF)
//        "name": "1PAY.SYS.DDF01" | "aid": "A0 00 00 03 33 01 01 01",   DF name, text or hex
//        "fci": "6F ...",                    the whole FCI template SELECT returns (optional)
//        "fci_proprietary": "88 01 01",      or: the FCI built as 6F {84 name, A5 {this}}
//        "interface": "contactless",         offered over that interface only: "contact" or
//                                            "contactless" (default: both); elsewhere SELECT
//                                            does not find it (the contactless payment
//                                            directory of a dual-interface card)
//        "application": {"kind": "...", ...},
//        "efs": [EF...], "dfs": [DF...]}
//   EF: {"fid": "0001", "sfi": 1,             at least one of the two
//        "records": ["70 ...", ...] | "binary": "..."}
// Keys the engine does not read are kept and saved back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vemo::sim::apdu {

using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Status words the engine answers with.
namespace sw {
inline constexpr std::uint16_t kOk = 0x9000;
inline constexpr std::uint16_t kEndReached = 0x6282;   // fewer bytes than asked for
inline constexpr std::uint16_t kWrongLength = 0x6700;  // Lc / Le wrong
inline constexpr std::uint16_t kChannelNotSupported = 0x6881;
inline constexpr std::uint16_t kSmNotSupported = 0x6882;
inline constexpr std::uint16_t kChainingNotSupported = 0x6884;
inline constexpr std::uint16_t kIncompatibleFile = 0x6981;  // command vs file structure
inline constexpr std::uint16_t kConditionsNotSatisfied = 0x6985;
inline constexpr std::uint16_t kNoCurrentEf = 0x6986;
inline constexpr std::uint16_t kWrongData = 0x6A80;
inline constexpr std::uint16_t kFunctionNotSupported = 0x6A81;
inline constexpr std::uint16_t kFileNotFound = 0x6A82;
inline constexpr std::uint16_t kRecordNotFound = 0x6A83;
inline constexpr std::uint16_t kWrongP1P2 = 0x6A86;
inline constexpr std::uint16_t kLcInconsistent = 0x6A87;
inline constexpr std::uint16_t kWrongOffset = 0x6B00;
inline constexpr std::uint16_t kInsNotSupported = 0x6D00;
inline constexpr std::uint16_t kClaNotSupported = 0x6E00;
inline constexpr std::uint16_t kNoPreciseDiagnosis = 0x6F00;
// 61xx: xx more bytes wait for GET RESPONSE; 6Cxx: wrong Le, xx is the exact length.
inline constexpr std::uint16_t bytes_available(std::size_t n) {
    return static_cast<std::uint16_t>(0x6100 | (n & 0xFF));
}
inline constexpr std::uint16_t exact_length(std::size_t n) {
    return static_cast<std::uint16_t>(0x6C00 | (n & 0xFF));
}
}  // namespace sw

// A command APDU in the short form: header, Lc and data, Le.
struct Command {
    std::uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0;
    Bytes data;
    bool has_le = false;
    std::size_t ne = 0;  // bytes expected: Le, with Le 00 meaning 256 ("as many as there are")

    // The ISO 7816-4 cases 1 to 4; nullopt when the lengths do not add up (or extended length).
    static std::optional<Command> parse(const Bytes& apdu);
    // ISO interindustry class (bit 8 clear), as opposed to a proprietary one.
    bool interindustry() const { return (cla & 0x80) == 0; }
};

struct Response {
    Bytes data;
    std::uint16_t sw = sw::kOk;

    static Response ok(Bytes data = {}) { return Response{std::move(data), sw::kOk}; }
    static Response status(std::uint16_t sw) { return Response{{}, sw}; }
    // Response data followed by SW1 SW2.
    Bytes bytes() const;
};

// How the APDUs reach the card.
enum class Transport {
    T0,  // ISO 7816-3 T=0: one length byte P3; case-4 data offered with 61xx, wrong Le 6Cxx
    T1,  // the whole APDU carried (T=1, and the ISO 14443-4 block protocol of contactless cards)
};

// The interface a session of the card operating system runs over.
enum class Interface { Contact, Contactless };

// What a card does with response data for a command without Le (a case-3 command, and over
// T=0 also a case-4 one, whose Le the protocol does not carry):
//   Standard  over T=0 the data is offered with 61xx for GET RESPONSE (ISO 7816-3); over T=1 the
//             command asked for none and gets only the status word (ISO 7816-4)
//   Direct    the data is sent at once with its status word, over either protocol, as many cards
//             do for SELECT, GET PROCESSING OPTIONS and GENERATE AC
enum class AnswerWithoutLe { Standard, Direct };

// BER-TLV helpers for building FCIs and application responses.
Bytes tlv_length(std::size_t n);
Bytes tlv(std::uint32_t tag, const Bytes& value);  // tag of 1 to 3 bytes, as written (0x9F38)

struct Ef {
    enum class Structure { Binary, Records };

    std::uint16_t fid = 0;  // 0: none
    std::uint8_t sfi = 0;   // 1..30; 0: none
    Structure structure = Structure::Binary;
    Bytes binary;
    std::vector<Bytes> records;  // record n is records[n - 1]
    json extra;
};

class Engine;
struct Df;

// The commands of one application, attached to a DF by the card file.
class Application {
  public:
    virtual ~Application() = default;
    // Offered every command while `df` or a DF below it is selected, before the engine's own
    // commands (innermost DF first).  nullopt: not this application's command.
    virtual std::optional<Response> handle(Engine& engine, Df& df, const Command& cmd) = 0;
    // `df` was just selected.
    virtual void selected(Engine& engine, Df& df) { (void)engine, (void)df; }
    // The card lost power or was reset: session state goes.
    virtual void reset() {}
    // The "application" section as it should be saved, "kind" and kept state included.
    virtual json save() const = 0;
};

// Builds an application from its "application" section; nullptr with `error` set when the
// section is wrong.
using ApplicationFactory =
    std::function<std::unique_ptr<Application>(const json& section, std::string& error)>;
void register_application(const std::string& kind, ApplicationFactory factory);

// Registers an application kind at program start:
//   static vemo::sim::apdu::ApplicationRegistrar registrar("kind", factory);
struct ApplicationRegistrar {
    ApplicationRegistrar(const std::string& kind, ApplicationFactory factory) {
        register_application(kind, std::move(factory));
    }
};

struct Df {
    std::uint16_t fid = 0;  // 0: none
    Bytes name;             // DF name (AID); may be empty
    bool name_is_text = false;
    Bytes fci;  // explicit FCI template; empty: built from name and fci_proprietary
    Bytes fci_proprietary;
    std::vector<std::unique_ptr<Ef>> efs;
    std::vector<std::unique_ptr<Df>> dfs;
    Df* parent = nullptr;
    std::optional<Interface> only_over;  // offered over this interface only
    std::unique_ptr<Application> application;
    json extra;

    Ef* ef_by_fid(std::uint16_t fid) const;
    Ef* ef_by_sfi(std::uint8_t sfi) const;
    Df* df_by_fid(std::uint16_t fid) const;
    // What SELECT answers: the explicit FCI, or 6F {84 name, A5 proprietary}; empty when the DF
    // has neither a name nor an FCI.
    Bytes fci_template() const;
};

class Engine {
  public:
    // An engine with an empty MF (3F00).
    Engine();
    // From an "applet" section; nullptr with `error` set for a bad section.
    static std::unique_ptr<Engine> from_json(const json& applet, std::string& error);
    json save() const;

    // A new session (power-on, reset, activation in the field) over `over`: MF selected,
    // nothing pending.
    void reset(Interface over = Interface::Contact);
    void set_answer_without_le(AnswerWithoutLe a) { answer_without_le_ = a; }
    // One command APDU; the response APDU (data, SW1 SW2) as the card sends it over `transport`.
    Bytes transmit(const Bytes& command, Transport transport);

    // For applications.
    Df& mf() { return *mf_; }
    Df* current_df() const { return current_df_; }
    // The engine's own answer to `cmd` (SELECT, READ RECORD, ...), without transport rules.
    Response process(const Command& cmd);
    // The last challenge GET CHALLENGE gave (empty when none in this session).
    const Bytes& last_challenge() const { return challenge_; }
    Bytes random_bytes(std::size_t n);
    // Every DF in file-system order (depth first from the MF).
    std::vector<Df*> all_dfs() const;
    void select_df(Df& df);

  private:
    Response dispatch(const Command& cmd);
    Response select(const Command& cmd);
    Response read_record(const Command& cmd);
    Response read_binary(const Command& cmd);
    Response get_challenge(const Command& cmd);
    Response get_response(const Command& cmd);
    Bytes deliver(const Command& cmd, Response r, Transport transport);
    Response select_ef(Ef& ef, Df& in, const Command& cmd);
    Response answer_df(Df& df, const Command& cmd);
    // `df` when the session's interface offers it, else nullptr.
    Df* offered(Df* df) const;

    std::unique_ptr<Df> mf_;
    Df* current_df_ = nullptr;
    Ef* current_ef_ = nullptr;
    std::size_t current_record_ = 0;  // 0: none
    Bytes pending_;                   // response data waiting for GET RESPONSE (T=0)
    Bytes challenge_;
    Interface interface_ = Interface::Contact;
    AnswerWithoutLe answer_without_le_ = AnswerWithoutLe::Standard;
    std::mt19937 rng_;
};

}  // namespace vemo::sim::apdu
