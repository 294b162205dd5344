// A card as the virtual unit holds it: an identity, a physical size, and the technologies it
// carries (stripe, contact chip, contactless chip), each a model of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vemo::sim {

using json = nlohmann::json;

class Card;

// One technology of a card, with the state it keeps for the session.
class CardPart {
  public:
    virtual ~CardPart() = default;
    // The part's section of the card file, current state included (saved back on request).
    virtual json save() const = 0;
    // Called once every part of the card is built, so a part can work with its siblings (the
    // contactless side of a dual-interface chip runs the contact side's applet).  False with
    // `error` set when the card lacks what the part's section asks for.
    virtual bool attach(Card& card, std::string& error) {
        (void)card, (void)error;
        return true;
    }
};

// The chip behind the contacts, reached at the IC-card position (or in a SIM slot).
class ContactChip : public CardPart {
  public:
    // The code the unit's contact-card detection answers (0x30..0x3F).
    virtual std::uint8_t type_code() const = 0;
    // Supply voltage codes '0' 1.8 V, '1' 3.0 V, '2' 5.0 V.
    virtual bool supports_voltage(char code) const {
        (void)code;
        return true;
    }
    // Power switched on or off at the contacts; a chip loses its session state when it goes off.
    virtual void power(bool on) { (void)on; }
};

// The chip behind the antenna.
class ContactlessChip : public CardPart {
  public:
    // The code the unit's contactless-card detection answers.
    virtual std::uint8_t type_code() const = 0;
    // The card entered or left the unit's field; leaving ends every selection and session.
    virtual void field(bool present) { (void)present; }
    // The unit's type detection found the chip (request, anticollision, select): whatever
    // selection or session it had ends, and it is selected anew.
    virtual void detected() {}
};

class Card {
  public:
    enum class Size { Standard, Long, Short };

    std::string id;
    std::string label;
    Size size = Size::Standard;
    std::string path;  // card file it came from (where `save` writes)

    std::unique_ptr<CardPart> stripe;
    std::unique_ptr<ContactChip> contact;
    std::unique_ptr<ContactlessChip> contactless;

    // Builds a card from its file's content; nullptr with `error` set for a bad file.
    static std::shared_ptr<Card> from_json(const json& file, const std::string& path,
                                           std::string& error);
    json to_json() const;

  private:
    static std::shared_ptr<Card> build(const json& file, const std::string& path,
                                       std::string& error);

    json other_;  // sections of the file that no model reads, kept for saving
};

// Factories for the card parts, registered by each model under the "kind" of its section.
using StripeFactory = std::function<std::unique_ptr<CardPart>(const json&, std::string& error)>;
using ContactFactory = std::function<std::unique_ptr<ContactChip>(const json&, std::string& error)>;
using ContactlessFactory =
    std::function<std::unique_ptr<ContactlessChip>(const json&, std::string& error)>;

void register_stripe_model(StripeFactory factory);
void register_contact_kind(const std::string& kind, ContactFactory factory);
void register_contactless_kind(const std::string& kind, ContactlessFactory factory);

// The card files of a folder, by id.  Each `make` is a new physical card from the same file.
class CardLibrary {
  public:
    // Loads every *.json of `dir`; returns the errors of files that did not load.  A file whose
    // id an earlier file of the folder has is one of them.
    std::vector<std::string> load_dir(const std::string& dir);
    // Loads one more file; one with the id of a card already loaded replaces it (with a warning).
    bool load_file(const std::string& path, std::string& error);
    // What loading noticed without refusing the file (unknown fields, a replaced card), since
    // the last call; each names its file.
    std::vector<std::string> take_warnings();
    std::shared_ptr<Card> make(const std::string& id, std::string& error) const;
    std::vector<std::string> ids() const;

  private:
    enum class OnSameId { Refuse, Replace };
    bool load(const std::string& path, OnSameId same_id, std::string& error);

    struct Entry {
        json file;
        std::string path;
    };
    std::map<std::string, Entry> files_;
    std::vector<std::string> warnings_;
};

// Writes `card` back to its file (or to `path` when given).
bool save_card(const Card& card, const std::string& path, std::string& error);

}  // namespace vemo::sim
