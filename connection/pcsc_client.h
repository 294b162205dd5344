// The host's PC/SC readers through pcsc-lite, for the command line and the operators' program:
// the reader list, a shared card session (T=0 or T=1), reset, APDU exchange, and failures that
// carry the PC/SC code, pcsc-lite's text for it and a hint.
//
// libpcsclite is loaded when first needed, so the programs start and do everything else without
// it or without pcscd.  A client is used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "texts/pcsc_text.h"

namespace vemo::tools {

using texts::PcscHint;

struct PcscError {
    std::string call;  // "SCardConnect" ...
    long code = 0;     // the PC/SC result (SCARD_E_..., SCARD_W_...)
    std::string text;  // pcsc_stringify_error's text, or why the library did not load
    PcscHint hint = PcscHint::None;
};

// "SCardConnect: 0x80100069 Card was removed." and, on a line of its own, the hint.
std::string describe(const PcscError& error, texts::Lang lang = texts::Lang::English);

struct PcscCard {
    unsigned long protocol = 0;  // SCARD_PROTOCOL_T0 (1) or SCARD_PROTOCOL_T1 (2)
    std::vector<std::uint8_t> atr;
};

class PcscClient {
  public:
    using Bytes = std::vector<std::uint8_t>;
    using Result = std::optional<PcscError>;  // nullopt: success

    PcscClient() = default;
    ~PcscClient();  // leaves the card and releases the context
    PcscClient(const PcscClient&) = delete;
    PcscClient& operator=(const PcscClient&) = delete;

    Result list_readers(std::vector<std::string>& readers);
    // Opens a shared session with the card in `reader`, T=0 or T=1, waiting up to `wait_ms`
    // for a card to come.  A session that is open is closed first.
    Result connect(const std::string& reader, PcscCard& card, int wait_ms = 0);
    // Resets the card of the session and reads its ATR again.
    Result reset(PcscCard& card);
    Result transmit(const Bytes& apdu, Bytes& response);
    Result disconnect();
    bool connected() const { return card_ != 0; }

  private:
    // A context with pcscd, established when there is none or pcscd no longer knows it.
    Result context();
    Result wait_for_card(const std::string& reader, int wait_ms);
    // The ATR of the session's card.
    Result read_card(PcscCard& card);
    void release();

    long context_ = 0;  // SCARDCONTEXT; 0: none
    long card_ = 0;     // SCARDHANDLE; 0: no session
    unsigned long protocol_ = 0;
};

}  // namespace vemo::tools
