// Contact CPU cards and SAMs: an answer-to-reset whose interface bytes tell the protocol (T=0 or
// T=1), the supply voltages the card takes, and a card operating system answering APDUs.
//
// Card file section: {"kind": "cpu", "atr": "3B 69 00 00 ...", "voltages": ["3.0", "5.0"],
//                     "answer_without_le": "standard" | "direct", "applet": {...}}
// (the applet as apdu_engine.h describes it).  "voltages" defaults to 3.0 V and 5.0 V (classes B
// and A).  "answer_without_le" tells how the card answers a command without Le that has response
// data (SELECT, GET PROCESSING OPTIONS, GENERATE AC as payment terminals send them):
// "standard" (the default) offers it with 61xx for GET RESPONSE over T=0 and sends only the
// status word over T=1; "direct" sends the data at once with its status word.  A dual-interface
// card's contactless side answers as its contact side does (one card operating system), but
// for the DFs the card file offers over one interface only.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "apdu_engine.h"
#include "card.h"

namespace vemo::sim {

// The protocol the ATR offers first (0 or 1); nullopt with `error` set for an ATR that is not
// well formed (TS, interface bytes, historical bytes and check byte as ISO 7816-3 lays them out).
std::optional<int> atr_protocol(const apdu::Bytes& atr, std::string& error);

class CpuChip : public ContactChip {
  public:
    static std::unique_ptr<ContactChip> from_json(const json& section, std::string& error);

    std::uint8_t type_code() const override { return protocol_ == 1 ? 0x3E : 0x3D; }
    bool supports_voltage(char code) const override { return voltages_.count(code) > 0; }
    // Power at the contacts without a reset leaves the card waiting; off ends the session.
    void power(bool on) override;
    json save() const override;

    int protocol() const { return protocol_; }
    // The answer to reset the card gives at every reset.
    const apdu::Bytes& atr() const { return atr_; }
    // Cold reset at voltage code '0'..'2': the ATR, or nullopt when the card does not run at
    // that voltage (it stays silent, no session starts).
    std::optional<apdu::Bytes> reset(char voltage);
    // Reset and answered, not powered off since.
    bool active() const { return active_; }
    // One APDU in the card's own protocol.
    apdu::Bytes exchange(const apdu::Bytes& command);
    apdu::Engine& engine() { return *engine_; }

  private:
    apdu::Bytes atr_;
    int protocol_ = 0;
    std::set<char> voltages_;
    std::unique_ptr<apdu::Engine> engine_;
    bool active_ = false;
    json other_;
};

}  // namespace vemo::sim
