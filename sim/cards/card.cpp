#include "card.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "text_file.h"

namespace vemo::sim {
namespace {

struct Registry {
    StripeFactory stripe;
    std::map<std::string, ContactFactory> contact;
    std::map<std::string, ContactlessFactory> contactless;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Fields of the file that nothing reads: top-level ones other than the card's own (kept, and saved
// back, but unused) and the fields of a section that its model dropped.  Written "name" or
// "section.name".
std::vector<std::string> unknown_fields(const json& file, const json& built) {
    std::vector<std::string> out;
    static const char* const kCardFields[] = {"id",     "label",   "size",
                                              "stripe", "contact", "contactless"};
    for (const auto& [key, value] : file.items()) {
        if (std::find(std::begin(kCardFields), std::end(kCardFields), key) ==
            std::end(kCardFields)) {
            out.push_back("\"" + key + "\"");
            continue;
        }
        if (!value.is_object() || !built[key].is_object()) continue;
        for (const auto& [field, v] : value.items())
            if (!built[key].contains(field)) out.push_back("\"" + key + "." + field + "\"");
    }
    return out;
}

std::string kind_of(const json& section) {
    return section.is_object() && section.contains("kind") && section["kind"].is_string()
               ? section["kind"].get<std::string>()
               : std::string();
}

}  // namespace

void register_stripe_model(StripeFactory factory) {
    registry().stripe = std::move(factory);
}
void register_contact_kind(const std::string& kind, ContactFactory factory) {
    registry().contact[kind] = std::move(factory);
}
void register_contactless_kind(const std::string& kind, ContactlessFactory factory) {
    registry().contactless[kind] = std::move(factory);
}

std::shared_ptr<Card> Card::from_json(const json& file, const std::string& path,
                                      std::string& error) {
    try {
        return build(file, path, error);
    } catch (const std::exception& e) {
        // A model that took a value of the file for another type than it is (or tripped over it
        // otherwise): the file is refused like any other bad one, never the program stopped.
        const bool named = file.is_object() && file.contains("id") && file["id"].is_string();
        error = (named ? file["id"].get<std::string>() : std::string("card")) + ": " + e.what();
        return nullptr;
    }
}

std::shared_ptr<Card> Card::build(const json& file, const std::string& path, std::string& error) {
    if (!file.is_object() || !file.contains("id") || !file["id"].is_string()) {
        error = "a card file needs an \"id\"";
        return nullptr;
    }
    auto card = std::make_shared<Card>();
    card->id = file["id"].get<std::string>();
    // The control lines name a card by its id: one word, never empty.
    if (card->id.empty() || card->id.find_first_of(" \t\r\n") != std::string::npos) {
        error = "\"id\" must be one word, not \"" + card->id + "\"";
        return nullptr;
    }
    card->label = card->id;
    card->path = path;
    if (file.contains("label")) {
        if (!file["label"].is_string()) {
            error = card->id + ": \"label\" must be a text";
            return nullptr;
        }
        card->label = file["label"].get<std::string>();
    }
    const json size = file.value("size", json("standard"));
    if (size == "long")
        card->size = Size::Long;
    else if (size == "short")
        card->size = Size::Short;
    else if (size != "standard") {
        error = card->id + ": \"size\" must be standard, long or short";
        return nullptr;
    }
    Registry& r = registry();
    for (const auto& [key, value] : file.items()) {
        std::string why;
        if (key == "id" || key == "label" || key == "size") continue;
        if (key == "stripe" && r.stripe) {
            card->stripe = r.stripe(value, why);
            if (!card->stripe) {
                error = card->id + ": stripe: " + why;
                return nullptr;
            }
        } else if (key == "contact") {
            auto it = r.contact.find(kind_of(value));
            if (it == r.contact.end()) {
                error = card->id + ": unknown contact chip kind '" + kind_of(value) + "'";
                return nullptr;
            }
            card->contact = it->second(value, why);
            if (!card->contact) {
                error = card->id + ": contact: " + why;
                return nullptr;
            }
        } else if (key == "contactless") {
            auto it = r.contactless.find(kind_of(value));
            if (it == r.contactless.end()) {
                error = card->id + ": unknown contactless chip kind '" + kind_of(value) + "'";
                return nullptr;
            }
            card->contactless = it->second(value, why);
            if (!card->contactless) {
                error = card->id + ": contactless: " + why;
                return nullptr;
            }
        } else {
            card->other_[key] = value;
        }
    }
    const std::pair<const char*, CardPart*> parts[] = {{"stripe", card->stripe.get()},
                                                       {"contact", card->contact.get()},
                                                       {"contactless", card->contactless.get()}};
    for (const auto& [name, part] : parts) {
        std::string why;
        if (part && !part->attach(*card, why)) {
            error = card->id + ": " + name + ": " + why;
            return nullptr;
        }
    }
    return card;
}

json Card::to_json() const {
    json out = other_;
    out["id"] = id;
    out["label"] = label;
    out["size"] = size == Size::Long ? "long" : size == Size::Short ? "short" : "standard";
    if (stripe) out["stripe"] = stripe->save();
    if (contact) out["contact"] = contact->save();
    if (contactless) out["contactless"] = contactless->save();
    return out;
}

std::vector<std::string> CardLibrary::load_dir(const std::string& dir) {
    std::vector<std::string> errors;
    DIR* d = opendir(dir.c_str());
    if (!d) return {"cannot read card folder " + dir + ": " + std::strerror(errno)};
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string error;
        if (!load(dir + "/" + name, OnSameId::Refuse, error)) errors.push_back(error);
    }
    return errors;
}

bool CardLibrary::load_file(const std::string& path, std::string& error) {
    return load(path, OnSameId::Replace, error);
}

bool CardLibrary::load(const std::string& path, OnSameId same_id, std::string& error) {
    try {
        std::string text;
        if (!read_text_file(path, text, error)) return false;
        json file = json::parse(text, nullptr, false);
        if (file.is_discarded()) {
            error = path + ": not valid JSON";
            return false;
        }
        // Build it once now, so a bad file is reported when it is loaded, not when it is used.
        const auto card = Card::from_json(file, path, error);
        if (!card) {
            error = path + ": " + error;
            return false;
        }
        const auto known = files_.find(card->id);
        if (known != files_.end() && known->second.path != path) {
            if (same_id == OnSameId::Refuse) {
                error = path + ": the id '" + card->id + "' is already the id of " +
                        known->second.path + " (each card file needs an id of its own)";
                return false;
            }
            warnings_.push_back(path + ": replaces the card '" + card->id + "' of " +
                                known->second.path);
        }
        for (const std::string& field : unknown_fields(file, card->to_json()))
            warnings_.push_back(path + ": unknown field " + field + " (not used)");
        files_[card->id] = Entry{std::move(file), path};
        return true;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
}

std::vector<std::string> CardLibrary::take_warnings() {
    return std::exchange(warnings_, {});
}

std::shared_ptr<Card> CardLibrary::make(const std::string& id, std::string& error) const {
    auto it = files_.find(id);
    if (it == files_.end()) {
        error = "no card '" + id + "'";
        return nullptr;
    }
    return Card::from_json(it->second.file, it->second.path, error);
}

std::vector<std::string> CardLibrary::ids() const {
    std::vector<std::string> out;
    for (const auto& [id, entry] : files_)
        out.push_back(id);
    return out;
}

bool save_card(const Card& card, const std::string& path, std::string& error) {
    const std::string target = path.empty() ? card.path : path;
    if (target.empty()) {
        error = card.id + " has no file to save to";
        return false;
    }
    return write_file_atomically(target, card.to_json().dump(2) + "\n", error);
}

}  // namespace vemo::sim
