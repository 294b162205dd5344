// The driver's command exports against a unit whose answers come from the input: each command
// frame gets an acknowledge (or a stray byte), each ENQ a whole reply frame whose status, echo,
// data and check byte the input chooses.  Input: the export, the record's presence, a block of
// arguments, then the answers.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "driver/api.h"
#include "export_calls.h"
#include "fuzz_input.h"
#include "scripted_unit.h"

namespace {

using vemo::test::Bytes;
using vemo::test::FuzzInput;
using u8 = unsigned char;

constexpr u8 STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06, NAK = 0x15;

// The unit's side: a reply frame for ENQ, built from the input.
class Answers {
  public:
    explicit Answers(FuzzInput& in) : in_(in) {}

    Bytes operator()(const Bytes& host) {
        if (host.empty()) return {};
        if (host[0] == STX) {
            if (host.size() >= 5) cm_ = host[3], pm_ = host[4];
            if (in_.empty()) return {NAK};  // script over: every later command fails at once
            const u8 c = in_.byte();
            return (c & 0xC0) == 0xC0 ? Bytes{in_.byte()} : Bytes{ACK};
        }
        if (host[0] == ENQ) return reply();
        return {NAK};
    }

  private:
    Bytes reply() {
        const u8 c = in_.byte();
        u8 status = "PN"[c & 1];
        if ((c & 0x06) == 0x06) status = in_.byte();
        const u8 cm = (c & 0x08) ? in_.byte() : cm_;
        const u8 pm = (c & 0x10) ? in_.byte() : pm_;
        std::size_t n = in_.byte();
        if (c & 0x20) n = (n << 2) | (in_.byte() & 3);  // up to 1023 data bytes
        const Bytes data = in_.bytes(n);
        const std::size_t text = 3 + data.size();
        Bytes frame;
        frame.reserve(text + 5);
        for (u8 b : {STX, static_cast<u8>(text >> 8), static_cast<u8>(text), status, cm, pm})
            frame.push_back(b);
        for (u8 b : data)
            frame.push_back(b);
        frame.push_back(ETX);
        u8 bcc = 0;
        for (u8 b : frame)
            bcc ^= b;
        frame.push_back((c & 0x40) ? static_cast<u8>(bcc ^ 1) : bcc);
        return frame;
    }

    FuzzInput& in_;
    u8 cm_ = 0, pm_ = 0;
};

struct Session {
    vemo::test::ScriptedUnit unit;
    VemoHandle handle = Vemo_CommOpenWithBaud(unit.port_path().c_str(), 115200);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session session;
    if (!session.handle) return 0;
    FuzzInput in(data, size);
    const auto& table = vemo::test::export_calls();
    const std::size_t which = in.byte() % table.size();
    // The record exactly as large as documented, or none.
    std::unique_ptr<char[]> record;
    if (!(in.byte() & 0x80)) record = std::make_unique<char[]>(VEMO_RECORD_MAX);
    const Bytes arg_bytes = in.bytes(vemo::test::kExportArgBytes);
    FuzzInput args(arg_bytes.data(), arg_bytes.size());
    Answers answers(in);
    session.unit.script([&answers](const Bytes& host) { return answers(host); });
    table[which](session.handle, args, record.get());
    session.unit.script({});
    return 0;
}
