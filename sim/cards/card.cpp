#include "card.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>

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
    } catch (const json::exception& e) {
        // A model that took a value of the file for another type than it is: the file is
        // refused like any other bad one, never the program stopped.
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
    if (!d) return {"cannot read card folder " + dir};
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
        if (!load_file(dir + "/" + name, error)) errors.push_back(error);
    }
    return errors;
}

bool CardLibrary::load_file(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    json file = json::parse(in, nullptr, false);
    if (file.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    // Build it once now, so a bad file is reported when it is loaded, not when it is used.
    if (!Card::from_json(file, path, error)) {
        error = path + ": " + error;
        return false;
    }
    const std::string id = file["id"].get<std::string>();
    files_[id] = Entry{std::move(file), path};
    return true;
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
    std::ofstream out(target, std::ios::trunc);
    if (!out) {
        error = "cannot write " + target;
        return false;
    }
    out << card.to_json().dump(2) << "\n";
    return static_cast<bool>(out);
}

}  // namespace vemo::sim
