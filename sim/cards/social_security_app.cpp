// The social-security application of a social-security card: its files are the DF's own (EF05
// card identification with the card number in record 7, EF06 the holder's basic information);
// this application adds EXTERNAL AUTHENTICATE, by which a terminal proves with its security
// module (security_module_app.cpp) that it holds the card's key.
//
// Card file section, on the application's DF:
//   "application": {"kind": "social-security",
//                   "auth_key": {"id": 7, "version": 1, "key": "16 bytes", "tries": 3,
//                                "tries_left": 3}}
// EXTERNAL AUTHENTICATE 00 82 00 id 11: the 8-byte cryptogram, the 8 bytes of the card's last
// challenge (GET CHALLENGE 00 84 00 00 08), and the key version.  The cryptogram must be the
// challenge encrypted (two-key 3DES) under the process key diversify(key, challenge) (des.h);
// "key" is the card's own key, itself diversify(diversify(master key, area code and letters),
// card ID) in the security module.  A challenge serves one attempt.  A wrong cryptogram counts a
// try (63 Cx: x tries left, saved); with none left the key is blocked (69 83).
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

constexpr std::uint16_t kBlocked = 0x6983;
constexpr std::uint16_t kKeyNotFound = 0x6A88;

class SocialSecurityApplication : public apdu::Application {
  public:
    static std::unique_ptr<apdu::Application> make(const json& s, std::string& error) {
        auto app = std::make_unique<SocialSecurityApplication>();
        app->section_ = s;
        const json k = s.value("auth_key", json());
        Bytes key;
        std::string why;
        const bool has_key =
            k.is_object() && chipfile::hex_field(k, "key", chipfile::exactly(16),
                                                 chipfile::Need::Required, key, why);
        auto small = [&](const char* name, int lo, int hi, int fallback) {
            if (!k.is_object() || !k.contains(name)) return fallback;
            const json& v = k[name];
            return v.is_number_integer() && v.get<int>() >= lo && v.get<int>() <= hi ? v.get<int>()
                                                                                     : -1;
        };
        app->id_ = small("id", 1, 31, -1);
        app->version_ = small("version", 0, 255, 1);
        app->tries_ = small("tries", 1, 15, 3);
        app->tries_left_ = small("tries_left", 0, 15, app->tries_);
        if (!has_key || app->id_ < 0 || app->version_ < 0 || app->tries_ < 0 ||
            app->tries_left_ < 0 || app->tries_left_ > app->tries_) {
            error =
                "\"auth_key\" needs \"id\" (1..31), \"key\" (16 hexadecimal bytes), and may give "
                "\"version\", \"tries\" (1..15), \"tries_left\" (up to \"tries\")";
            return nullptr;
        }
        std::copy(key.begin(), key.end(), app->key_.begin());
        return app;
    }

    std::optional<Response> handle(Engine& engine, Df& df, const Command& c) override {
        (void)df;
        if (c.cla != 0x00 || c.ins != 0x82) return std::nullopt;
        if (c.p1 != 0x00) return Response::status(sw::kWrongP1P2);
        if (c.p2 != id_) return Response::status(kKeyNotFound);
        if (c.data.size() != 17) return Response::status(sw::kWrongLength);
        if (tries_left_ == 0) return Response::status(kBlocked);
        const Bytes& challenge = engine.last_challenge();
        if (challenge.size() != 8 || challenge == used_challenge_)
            return Response::status(sw::kConditionsNotSatisfied);
        if (!std::equal(challenge.begin(), challenge.end(), c.data.begin() + 8))
            return Response::status(sw::kWrongData);
        if (c.data[16] != version_) return Response::status(kKeyNotFound);
        used_challenge_ = challenge;
        const crypto::Block ch = crypto::block_of(challenge.data());
        const crypto::Block expected = crypto::tdes_encrypt(crypto::diversify(key_, ch), ch);
        if (!std::equal(expected.begin(), expected.end(), c.data.begin())) {
            --tries_left_;
            if (tries_left_ == 0) return Response::status(kBlocked);
            return Response::status(static_cast<std::uint16_t>(0x63C0 | tries_left_));
        }
        tries_left_ = tries_;
        return Response::ok();
    }

    void reset() override { used_challenge_.clear(); }

    json save() const override {
        json out = section_;
        out["kind"] = "social-security";
        out["auth_key"]["tries_left"] = tries_left_;
        return out;
    }

  private:
    json section_;
    crypto::Key key_{};
    int id_ = 0, version_ = 1, tries_ = 3, tries_left_ = 3;
    Bytes used_challenge_;
};

apdu::ApplicationRegistrar registrar("social-security", SocialSecurityApplication::make);

}  // namespace
}  // namespace vemo::sim
