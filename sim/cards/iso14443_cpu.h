// ISO 14443 CPU cards, Type A and Type B: activation (ISO 14443-3 selection, then RATS with its
// ATS for Type A, REQB / ATTRIB with the ATQB for Type B), PPS, APDUs over the ISO 14443-4 block
// protocol to a card operating system (apdu_engine.h), DESELECT and HLTA.
//
// Card file section:
//   {"kind": "iso14443a-cpu", "ats": "0C 78 80 70 02 ...", "applet": {...}}
//   {"kind": "iso14443b-cpu", "atqb": "50 1A 2B 3C 4D 00 00 00 00 00 71 81", "applet": {...}}
// "applet": "contact" makes a dual-interface chip: the contactless side runs the applet of the
// card's contact chip (cpu_card.h), one card operating system behind both interfaces; the card
// file may offer a DF over one of them only (apdu_engine.h), as the contactless payment
// directory is.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "apdu_engine.h"
#include "card.h"

namespace vemo::sim {

class Iso14443Cpu : public ContactlessChip {
  public:
    enum class Type { A, B };

    static std::unique_ptr<Iso14443Cpu> from_json(const json& section, Type type,
                                                  std::string& error);
    json save() const override;
    bool attach(Card& card, std::string& error) override;

    // Type detection knows Type A processor cards; a Type B card does not answer its request.
    std::uint8_t type_code() const override { return type_ == Type::A ? 0x33 : 0xFF; }
    void field(bool present) override;
    void detected() override;

    Type type() const { return type_; }
    // Activation: the ATS (Type A) or the ATQB (Type B); a halted card is woken too.  A new
    // session of the card's operating system starts.
    std::optional<apdu::Bytes> activate();
    bool active() const { return state_ == State::Active; }
    // The answer of the last activation while the card is active.
    std::optional<apdu::Bytes> answer() const;
    // PPS (PPS0, PPS1): only straight after activation, and only for the bit rates the card
    // announced (the ATS's TA(1) for Type A).
    bool pps(std::uint8_t pps0, std::uint8_t pps1);
    // Largest command the card takes in one frame (its frame size less PCB and CRC).
    std::size_t frame_capacity() const;
    // One APDU; nullopt when the card is not active.  `pcb` receives the PCB of the card's
    // I-block (02 / 03, the block number toggling with each exchange).
    std::optional<apdu::Bytes> exchange(const apdu::Bytes& command, std::uint8_t& pcb);
    void deselect();
    void halt();

  private:
    enum class State { Off, Idle, Ready, Active, Halted };

    apdu::Engine& engine() { return shared_engine_ ? *shared_engine_ : *own_engine_; }

    Type type_ = Type::A;
    apdu::Bytes answer_;  // ATS or ATQB
    std::unique_ptr<apdu::Engine> own_engine_;
    apdu::Engine* shared_engine_ = nullptr;
    bool uses_contact_applet_ = false;
    State state_ = State::Off;
    bool exchanged_ = false;  // an APDU since the activation
    std::uint8_t block_number_ = 0;
    json other_;
};

}  // namespace vemo::sim
