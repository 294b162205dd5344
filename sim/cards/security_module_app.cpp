// The key-derivation application of a security module (a SAM in one of the unit's SIM slots):
// from its master key and the data of the card in front of it, it derives the card's process
// key and encrypts with it, so a terminal can authenticate itself to the card
// (social_security_app.cpp) without ever holding a card key.
//
// Card file section, on the module's DF (DF01):
//   "application": {"kind": "security-module", "master_key": "16 bytes"}
// BF DE 48 4D 18, data: the card ID (8 bytes), the area code (6 ASCII digits), two ASCII
//   letters, the card's challenge (8 bytes).  The module derives
//     area key    = diversify(master key, area code and letters)
//     card key    = diversify(area key, card ID)
//     process key = diversify(card key, challenge)          (des.h)
//   and keeps the process key for the session; 90 00, no data.
// 80 FA 00 00 Lc, data: a multiple of 8 bytes, encrypted block by block (two-key 3DES, ECB) under
//   the process key; 69 85 while none has been derived.
#include <algorithm>

#include "apdu_engine.h"
#include "chip_file.h"
#include "des.h"

namespace vemo::sim {
namespace {

using apdu::Bytes;
using apdu::Command;
using apdu::Df;
using apdu::Engine;
using apdu::json;
using apdu::Response;
namespace sw = apdu::sw;

class SecurityModuleApplication : public apdu::Application {
  public:
    static std::unique_ptr<apdu::Application> make(const json& s, std::string& error) {
        Bytes key;
        if (!chipfile::hex_field(s, "master_key", chipfile::exactly(16), chipfile::Need::Required,
                                 key, error))
            return nullptr;
        auto app = std::make_unique<SecurityModuleApplication>();
        app->section_ = s;
        std::copy(key.begin(), key.end(), app->master_.begin());
        return app;
    }

    std::optional<Response> handle(Engine& engine, Df& df, const Command& c) override {
        (void)engine, (void)df;
        if (c.cla == 0xBF && c.ins == 0xDE) return derive(c);
        if (c.cla == 0x80 && c.ins == 0xFA) return encrypt(c);
        return std::nullopt;
    }

    void selected(Engine& engine, Df& df) override {
        (void)engine, (void)df;
        process_key_.reset();
    }
    void reset() override { process_key_.reset(); }

    json save() const override {
        json out = section_;
        out["kind"] = "security-module";
        return out;
    }

  private:
    Response derive(const Command& c) {
        if (c.p1 != 0x48 || c.p2 != 0x4D) return Response::status(sw::kWrongP1P2);
        if (c.data.size() != 24) return Response::status(sw::kWrongLength);
        const Bytes& d = c.data;
        const bool area_digits = std::all_of(d.begin() + 8, d.begin() + 14,
                                             [](std::uint8_t b) { return b >= '0' && b <= '9'; });
        const bool letters = std::all_of(d.begin() + 14, d.begin() + 16, [](std::uint8_t b) {
            return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        });
        if (!area_digits || !letters) return Response::status(sw::kWrongData);
        const crypto::Key area = crypto::diversify(master_, crypto::block_of(d.data() + 8));
        const crypto::Key card = crypto::diversify(area, crypto::block_of(d.data()));
        process_key_ = crypto::diversify(card, crypto::block_of(d.data() + 16));
        return Response::ok();
    }

    Response encrypt(const Command& c) {
        if (c.p1 != 0x00 || c.p2 != 0x00) return Response::status(sw::kWrongP1P2);
        if (c.data.empty() || c.data.size() % 8) return Response::status(sw::kWrongLength);
        if (!process_key_) return Response::status(sw::kConditionsNotSatisfied);
        Bytes out;
        for (std::size_t at = 0; at < c.data.size(); at += 8) {
            const crypto::Block b =
                crypto::tdes_encrypt(*process_key_, crypto::block_of(c.data.data() + at));
            out.insert(out.end(), b.begin(), b.end());
        }
        return Response::ok(std::move(out));
    }

    json section_;
    crypto::Key master_{};
    std::optional<crypto::Key> process_key_;
};

apdu::ApplicationRegistrar registrar("security-module", SecurityModuleApplication::make);

}  // namespace
}  // namespace vemo::sim
