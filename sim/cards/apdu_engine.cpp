#include "apdu_engine.h"

#include <algorithm>
#include <map>

#include "chip_file.h"

namespace vemo::sim::apdu {
namespace {

constexpr std::uint16_t kMfFid = 0x3F00;
constexpr std::size_t kMaxNe = 256;

std::map<std::string, ApplicationFactory>& applications() {
    static std::map<std::string, ApplicationFactory> m;
    return m;
}

// ---- reading the card file ------------------------------------------------------------------

bool hex_key(const json& obj, const char* key, Bytes& out, std::string& error) {
    return chipfile::hex_field(obj, key, chipfile::kAnySize, chipfile::Need::Optional, out, error);
}

bool fid_key(const json& obj, std::uint16_t& out, std::string& error) {
    Bytes b;
    if (!hex_key(obj, "fid", b, error)) return false;
    if (!obj.contains("fid")) return true;
    if (b.size() != 2 || (b[0] == 0 && b[1] == 0) || (b[0] == 0xFF && b[1] == 0xFF)) {
        error = "\"fid\" must be two bytes other than 0000 and FFFF";
        return false;
    }
    out = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    return true;
}

std::string fid_text(std::uint16_t fid) {
    return hex_text({static_cast<std::uint8_t>(fid >> 8), static_cast<std::uint8_t>(fid)});
}

std::unique_ptr<Ef> ef_from_json(const json& j, std::string& error) {
    if (!j.is_object()) {
        error = "an EF must be an object";
        return nullptr;
    }
    auto ef = std::make_unique<Ef>();
    if (!fid_key(j, ef->fid, error)) return nullptr;
    if (j.contains("sfi")) {
        if (!j["sfi"].is_number_integer() || j["sfi"].get<int>() < 1 || j["sfi"].get<int>() > 30) {
            error = "\"sfi\" must be 1 to 30";
            return nullptr;
        }
        ef->sfi = static_cast<std::uint8_t>(j["sfi"].get<int>());
    }
    if (ef->fid == 0 && ef->sfi == 0) {
        error = "an EF needs a \"fid\" or an \"sfi\"";
        return nullptr;
    }
    if (j.contains("records") && j.contains("binary")) {
        error = "an EF holds \"records\" or \"binary\", not both";
        return nullptr;
    }
    if (j.contains("records")) {
        ef->structure = Ef::Structure::Records;
        if (!j["records"].is_array()) {
            error = "\"records\" must be a list of hexadecimal records";
            return nullptr;
        }
        for (const json& r : j["records"]) {
            Bytes record;
            if (!chipfile::hex_value(r, "a record", chipfile::from_to(1, 254), record, error))
                return nullptr;
            ef->records.push_back(std::move(record));
        }
        if (ef->records.size() > 254) {
            error = "an EF holds at most 254 records";
            return nullptr;
        }
    } else {
        if (!hex_key(j, "binary", ef->binary, error)) return nullptr;
        if (ef->binary.size() > 0x7FFF) {
            error = "a binary EF holds at most 32767 bytes";
            return nullptr;
        }
    }
    ef->extra = chipfile::without(j, {"fid", "sfi", "records", "binary"});
    return ef;
}

std::unique_ptr<Df> df_from_json(const json& j, Df* parent, std::string& error) {
    if (!j.is_object()) {
        error = "a DF must be an object";
        return nullptr;
    }
    auto df = std::make_unique<Df>();
    df->parent = parent;
    if (!fid_key(j, df->fid, error)) return nullptr;
    if (j.contains("name") && j.contains("aid")) {
        error = "a DF has a \"name\" or an \"aid\", not both";
        return nullptr;
    }
    if (j.contains("name")) {
        if (!j["name"].is_string()) {
            error = "\"name\" must be a text";
            return nullptr;
        }
        const std::string n = j["name"].get<std::string>();
        df->name.assign(n.begin(), n.end());
        df->name_is_text = true;
    } else if (!hex_key(j, "aid", df->name, error)) {
        return nullptr;
    }
    if (df->name.size() > 16) {
        error = "a DF name has at most 16 bytes";
        return nullptr;
    }
    if (!hex_key(j, "fci", df->fci, error) ||
        !hex_key(j, "fci_proprietary", df->fci_proprietary, error))
        return nullptr;
    if (j.contains("interface")) {
        if (j["interface"] == "contact") {
            df->only_over = Interface::Contact;
        } else if (j["interface"] == "contactless") {
            df->only_over = Interface::Contactless;
        } else {
            error = "\"interface\" must be \"contact\" or \"contactless\"";
            return nullptr;
        }
    }
    if (j.contains("efs")) {
        if (!j["efs"].is_array()) {
            error = "\"efs\" must be a list";
            return nullptr;
        }
        for (const json& e : j["efs"]) {
            auto ef = ef_from_json(e, error);
            if (!ef) return nullptr;
            df->efs.push_back(std::move(ef));
        }
    }
    if (j.contains("dfs")) {
        if (!j["dfs"].is_array()) {
            error = "\"dfs\" must be a list";
            return nullptr;
        }
        for (const json& d : j["dfs"]) {
            auto child = df_from_json(d, df.get(), error);
            if (!child) return nullptr;
            df->dfs.push_back(std::move(child));
        }
    }
    if (j.contains("application")) {
        const json& a = j["application"];
        const std::string kind = a.is_object() && a.contains("kind") && a["kind"].is_string()
                                     ? a["kind"].get<std::string>()
                                     : std::string();
        auto it = applications().find(kind);
        if (it == applications().end()) {
            error = "unknown application kind '" + kind + "'";
            return nullptr;
        }
        std::string why;
        df->application = it->second(a, why);
        if (!df->application) {
            error = "application '" + kind + "': " + why;
            return nullptr;
        }
    }
    df->extra = chipfile::without(j, {"fid", "name", "aid", "fci", "fci_proprietary", "interface",
                                      "efs", "dfs", "application"});
    return df;
}

json ef_to_json(const Ef& ef) {
    json j = ef.extra;
    if (ef.fid) j["fid"] = fid_text(ef.fid);
    if (ef.sfi) j["sfi"] = ef.sfi;
    if (ef.structure == Ef::Structure::Records) {
        json records = json::array();
        for (const Bytes& r : ef.records)
            records.push_back(hex_text(r));
        j["records"] = records;
    } else {
        j["binary"] = hex_text(ef.binary);
    }
    return j;
}

json df_to_json(const Df& df) {
    json j = df.extra;
    if (df.fid) j["fid"] = fid_text(df.fid);
    if (!df.name.empty()) {
        if (df.name_is_text)
            j["name"] = std::string(df.name.begin(), df.name.end());
        else
            j["aid"] = hex_text(df.name);
    }
    if (!df.fci.empty()) j["fci"] = hex_text(df.fci);
    if (!df.fci_proprietary.empty()) j["fci_proprietary"] = hex_text(df.fci_proprietary);
    if (df.only_over)
        j["interface"] = *df.only_over == Interface::Contact ? "contact" : "contactless";
    if (!df.efs.empty()) {
        json efs = json::array();
        for (const auto& e : df.efs)
            efs.push_back(ef_to_json(*e));
        j["efs"] = efs;
    }
    if (!df.dfs.empty()) {
        json dfs = json::array();
        for (const auto& d : df.dfs)
            dfs.push_back(df_to_json(*d));
        j["dfs"] = dfs;
    }
    if (df.application) j["application"] = df.application->save();
    return j;
}

void collect(Df& df, std::vector<Df*>& out) {
    out.push_back(&df);
    for (auto& d : df.dfs)
        collect(*d, out);
}

std::uint16_t fid_of(const Bytes& data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

}  // namespace

// ---- small pieces ---------------------------------------------------------------------------

std::optional<Command> Command::parse(const Bytes& a) {
    if (a.size() < 4) return std::nullopt;
    Command c;
    c.cla = a[0];
    c.ins = a[1];
    c.p1 = a[2];
    c.p2 = a[3];
    if (a.size() == 4) return c;  // case 1
    const std::size_t b = a[4];
    if (a.size() == 5) {  // case 2
        c.has_le = true;
        c.ne = b ? b : kMaxNe;
        return c;
    }
    if (b == 0) return std::nullopt;  // extended length: not supported
    if (a.size() != 5 + b && a.size() != 6 + b) return std::nullopt;
    c.data.assign(a.begin() + 5, a.begin() + 5 + static_cast<long>(b));
    if (a.size() == 6 + b) {  // case 4
        c.has_le = true;
        c.ne = a.back() ? a.back() : kMaxNe;
    }
    return c;
}

Bytes Response::bytes() const {
    Bytes out = data;
    out.push_back(static_cast<std::uint8_t>(sw >> 8));
    out.push_back(static_cast<std::uint8_t>(sw));
    return out;
}

Bytes tlv_length(std::size_t n) {
    if (n < 0x80) return {static_cast<std::uint8_t>(n)};
    if (n < 0x100) return {0x81, static_cast<std::uint8_t>(n)};
    return {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

Bytes tlv(std::uint32_t tag, const Bytes& value) {
    Bytes out;
    if (tag > 0xFFFF) out.push_back(static_cast<std::uint8_t>(tag >> 16));
    if (tag > 0xFF) out.push_back(static_cast<std::uint8_t>(tag >> 8));
    out.push_back(static_cast<std::uint8_t>(tag));
    const Bytes len = tlv_length(value.size());
    out.insert(out.end(), len.begin(), len.end());
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

void register_application(const std::string& kind, ApplicationFactory factory) {
    applications()[kind] = std::move(factory);
}

Ef* Df::ef_by_fid(std::uint16_t id) const {
    for (const auto& e : efs)
        if (e->fid == id) return e.get();
    return nullptr;
}

Ef* Df::ef_by_sfi(std::uint8_t s) const {
    for (const auto& e : efs)
        if (e->sfi == s) return e.get();
    return nullptr;
}

Df* Df::df_by_fid(std::uint16_t id) const {
    for (const auto& d : dfs)
        if (d->fid == id) return d.get();
    return nullptr;
}

Bytes Df::fci_template() const {
    if (!fci.empty()) return fci;
    if (name.empty()) return {};
    Bytes inner = tlv(0x84, name);
    if (!fci_proprietary.empty()) {
        const Bytes a5 = tlv(0xA5, fci_proprietary);
        inner.insert(inner.end(), a5.begin(), a5.end());
    }
    return tlv(0x6F, inner);
}

// ---- the engine -----------------------------------------------------------------------------

Engine::Engine() : mf_(std::make_unique<Df>()), rng_(std::random_device{}()) {
    mf_->fid = kMfFid;
    reset();
}

std::unique_ptr<Engine> Engine::from_json(const json& applet, std::string& error) {
    auto engine = std::make_unique<Engine>();
    if (applet.is_null()) return engine;
    if (!applet.is_object() || !applet.contains("mf")) {
        error = "an applet needs its \"mf\"";
        return nullptr;
    }
    auto mf = df_from_json(applet["mf"], nullptr, error);
    if (!mf) return nullptr;
    if (mf->fid == 0) mf->fid = kMfFid;
    engine->mf_ = std::move(mf);
    engine->reset();
    return engine;
}

json Engine::save() const {
    return json{{"mf", df_to_json(*mf_)}};
}

void Engine::reset(Interface over) {
    interface_ = over;
    current_df_ = mf_.get();
    current_ef_ = nullptr;
    current_record_ = 0;
    pending_.clear();
    challenge_.clear();
    std::vector<Df*> dfs = all_dfs();
    for (Df* d : dfs)
        if (d->application) d->application->reset();
}

std::vector<Df*> Engine::all_dfs() const {
    std::vector<Df*> out;
    collect(*mf_, out);
    return out;
}

Bytes Engine::random_bytes(std::size_t n) {
    Bytes out(n);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(byte(rng_));
    return out;
}

void Engine::select_df(Df& df) {
    current_df_ = &df;
    current_ef_ = nullptr;
    current_record_ = 0;
    if (df.application) df.application->selected(*this, df);
}

Bytes Engine::transmit(const Bytes& apdu, Transport transport) {
    std::optional<Command> parsed = Command::parse(apdu);
    if (!parsed) {
        pending_.clear();
        return Response::status(sw::kWrongLength).bytes();
    }
    Command cmd = std::move(*parsed);
    if (transport == Transport::T0) {
        // T=0 has one length byte.  A case-1 command goes out with P3 = 00, which a command
        // that returns data reads as Le 256; a case-4 command carries only its data, and the
        // card offers its answer with 61xx for GET RESPONSE.
        if (!cmd.has_le && cmd.data.empty()) {
            cmd.has_le = true;
            cmd.ne = kMaxNe;
        } else if (cmd.has_le && !cmd.data.empty()) {
            cmd.has_le = false;
            cmd.ne = 0;
        }
    }
    if (cmd.ins == 0xC0 && cmd.interindustry()) return deliver(cmd, get_response(cmd), transport);
    pending_.clear();
    return deliver(cmd, dispatch(cmd), transport);
}

Bytes Engine::deliver(const Command& cmd, Response r, Transport transport) {
    if (r.data.empty()) return Response::status(r.sw).bytes();
    if (!cmd.has_le) {
        // No Le: the command expects no data.  Over T=0 the card offers it for GET RESPONSE;
        // some cards send it straight away.
        if (answer_without_le_ == AnswerWithoutLe::Direct) return r.bytes();
        if (transport == Transport::T0 && r.sw == sw::kOk) {
            pending_ = std::move(r.data);
            return Response::status(sw::bytes_available(pending_.size())).bytes();
        }
        return Response::status(r.sw).bytes();
    }
    if (cmd.ne == kMaxNe || r.data.size() == cmd.ne) return r.bytes();
    // Over T=0 the card must send exactly P3 bytes; over T=1 fewer than Le are allowed.
    if (r.data.size() > cmd.ne || transport == Transport::T0)
        return Response::status(sw::exact_length(r.data.size())).bytes();
    return r.bytes();
}

Response Engine::dispatch(const Command& cmd) {
    // Applications first, innermost DF outwards.
    for (Df* d = current_df_; d; d = d->parent)
        if (d->application)
            if (auto r = d->application->handle(*this, *d, cmd)) return *r;
    if (cmd.cla == 0xFF || !cmd.interindustry()) return Response::status(sw::kClaNotSupported);
    return process(cmd);
}

Response Engine::process(const Command& cmd) {
    // First interindustry classes 0x00..0x0F (0x10 bit: chaining), further ones 0x40..0x7F.
    if (cmd.cla >= 0x20 && cmd.cla < 0x40) return Response::status(sw::kClaNotSupported);
    const bool further = cmd.cla >= 0x40;
    const unsigned channel = further ? 4u + (cmd.cla & 0x0Fu) : (cmd.cla & 0x03u);
    const bool secure = further ? (cmd.cla & 0x20) != 0 : (cmd.cla & 0x0C) != 0;
    if (cmd.cla & 0x10) return Response::status(sw::kChainingNotSupported);
    if (channel != 0) return Response::status(sw::kChannelNotSupported);
    if (secure) return Response::status(sw::kSmNotSupported);
    switch (cmd.ins) {
        case 0xA4:
            return select(cmd);
        case 0xB2:
            return read_record(cmd);
        case 0xB0:
            return read_binary(cmd);
        case 0x84:
            return get_challenge(cmd);
        case 0xC0:
            return get_response(cmd);
    }
    return Response::status(sw::kInsNotSupported);
}

Df* Engine::offered(Df* df) const {
    for (const Df* d = df; d; d = d->parent)
        if (d->only_over && *d->only_over != interface_) return nullptr;
    return df;
}

Response Engine::answer_df(Df& df, const Command& cmd) {
    select_df(df);
    if ((cmd.p2 & 0x0C) == 0x0C) return Response::ok();  // no response data asked for
    return Response::ok(df.fci_template());
}

Response Engine::select_ef(Ef& ef, Df& in, const Command& cmd) {
    (void)cmd;
    if (current_df_ != &in) select_df(in);
    current_ef_ = &ef;
    current_record_ = 0;
    return Response::ok();
}

Response Engine::select(const Command& cmd) {
    // P2: bits 2-1 occurrence (00 first, 10 next), bits 4-3 what to answer (11: nothing).
    if (cmd.p2 & 0xF0) return Response::status(sw::kWrongP1P2);
    const unsigned occurrence = cmd.p2 & 0x03;
    if (occurrence != 0 && !(cmd.p1 == 0x04 && occurrence == 0x02))
        return Response::status(sw::kWrongP1P2);
    const Bytes& d = cmd.data;
    Df& here = *current_df_;
    switch (cmd.p1) {
        case 0x00: {  // MF, DF or EF by identifier
            if (d.empty()) return answer_df(*mf_, cmd);
            if (d.size() != 2) return Response::status(sw::kLcInconsistent);
            const std::uint16_t fid = fid_of(d, 0);
            if (fid == mf_->fid) return answer_df(*mf_, cmd);
            if (Ef* ef = here.ef_by_fid(fid)) return select_ef(*ef, here, cmd);
            if (Df* df = offered(here.df_by_fid(fid))) return answer_df(*df, cmd);
            if (here.parent && here.parent->fid == fid) return answer_df(*here.parent, cmd);
            if (Df* df = offered(mf_->df_by_fid(fid))) return answer_df(*df, cmd);
            return Response::status(sw::kFileNotFound);
        }
        case 0x01: {  // DF below the current DF
            if (d.size() != 2) return Response::status(sw::kLcInconsistent);
            if (Df* df = offered(here.df_by_fid(fid_of(d, 0)))) return answer_df(*df, cmd);
            return Response::status(sw::kFileNotFound);
        }
        case 0x02: {  // EF of the current DF
            if (d.size() != 2) return Response::status(sw::kLcInconsistent);
            if (Ef* ef = here.ef_by_fid(fid_of(d, 0))) return select_ef(*ef, here, cmd);
            return Response::status(sw::kFileNotFound);
        }
        case 0x03:  // parent DF
            if (!d.empty()) return Response::status(sw::kLcInconsistent);
            if (!here.parent) return Response::status(sw::kFileNotFound);
            return answer_df(*here.parent, cmd);
        case 0x04: {  // DF name, right-truncated names allowed
            if (d.empty() || d.size() > 16) return Response::status(sw::kLcInconsistent);
            std::vector<Df*> matches;
            for (Df* df : all_dfs())
                if (offered(df) && df->name.size() >= d.size() &&
                    std::equal(d.begin(), d.end(), df->name.begin()))
                    matches.push_back(df);
            if (occurrence == 0x02) {  // the next one after the current DF
                auto it = std::find(matches.begin(), matches.end(), current_df_);
                if (it == matches.end() || ++it == matches.end())
                    return Response::status(sw::kFileNotFound);
                return answer_df(**it, cmd);
            }
            if (matches.empty()) return Response::status(sw::kFileNotFound);
            return answer_df(*matches.front(), cmd);
        }
        case 0x08:    // path from the MF (without 3F00)
        case 0x09: {  // path from the current DF
            if (d.empty() || d.size() % 2) return Response::status(sw::kLcInconsistent);
            Df* df = cmd.p1 == 0x08 ? mf_.get() : current_df_;
            for (std::size_t i = 0; i < d.size(); i += 2) {
                const std::uint16_t fid = fid_of(d, i);
                const bool last = i + 2 == d.size();
                if (last)
                    if (Ef* ef = df->ef_by_fid(fid)) return select_ef(*ef, *df, cmd);
                df = offered(df->df_by_fid(fid));
                if (!df) return Response::status(sw::kFileNotFound);
            }
            return answer_df(*df, cmd);
        }
    }
    return Response::status(sw::kWrongP1P2);
}

Response Engine::read_record(const Command& cmd) {
    const std::uint8_t sfi = cmd.p2 >> 3;
    const unsigned mode = cmd.p2 & 0x07;
    if (!cmd.data.empty()) return Response::status(sw::kWrongLength);
    if (sfi == 31) return Response::status(sw::kWrongP1P2);
    if (mode < 4) return Response::status(sw::kFunctionNotSupported);  // record identifiers
    if (mode == 7) return Response::status(sw::kWrongP1P2);
    Ef* ef = current_ef_;
    if (sfi) {
        ef = current_df_->ef_by_sfi(sfi);
        if (!ef) return Response::status(sw::kFileNotFound);
    }
    if (!ef) return Response::status(sw::kNoCurrentEf);
    if (ef->structure != Ef::Structure::Records) return Response::status(sw::kIncompatibleFile);
    if (ef != current_ef_) current_record_ = 0;  // a file addressed by SFI becomes current
    current_ef_ = ef;
    const std::size_t count = ef->records.size();
    const std::size_t first = cmd.p1 ? cmd.p1 : current_record_;
    if (first == 0 || first > count) return Response::status(sw::kRecordNotFound);
    if (mode == 4) {
        current_record_ = first;
        return Response::ok(ef->records[first - 1]);
    }
    // 101: from record P1 up to the last; 110: from the last down to P1.  As many whole records
    // as fit in one response.
    std::vector<std::size_t> order;
    for (std::size_t n = first; n <= count; ++n)
        order.push_back(n);
    if (mode == 6) std::reverse(order.begin(), order.end());
    const std::size_t room = cmd.has_le ? cmd.ne : kMaxNe;
    Response r;
    for (std::size_t n : order) {
        const Bytes& rec = ef->records[n - 1];
        if (r.data.size() + rec.size() > room) {
            r.sw = sw::kEndReached;
            break;
        }
        r.data.insert(r.data.end(), rec.begin(), rec.end());
        current_record_ = n;
    }
    if (r.data.empty()) return Response::status(sw::exact_length(ef->records[order[0] - 1].size()));
    return r;
}

Response Engine::read_binary(const Command& cmd) {
    if (!cmd.data.empty()) return Response::status(sw::kWrongLength);
    Ef* ef = current_ef_;
    std::size_t offset;
    if (cmd.p1 & 0x80) {
        if (cmd.p1 & 0x60) return Response::status(sw::kWrongP1P2);
        ef = current_df_->ef_by_sfi(cmd.p1 & 0x1F);
        if (!ef) return Response::status(sw::kFileNotFound);
        offset = cmd.p2;
    } else {
        offset = static_cast<std::size_t>(cmd.p1 << 8 | cmd.p2);
    }
    if (!ef) return Response::status(sw::kNoCurrentEf);
    if (ef->structure != Ef::Structure::Binary) return Response::status(sw::kIncompatibleFile);
    current_ef_ = ef;
    if (offset > ef->binary.size()) return Response::status(sw::kWrongOffset);
    const std::size_t want = cmd.has_le ? cmd.ne : kMaxNe;
    const std::size_t n = std::min(want, ef->binary.size() - offset);
    Response r = Response::ok(Bytes(ef->binary.begin() + static_cast<long>(offset),
                                    ef->binary.begin() + static_cast<long>(offset + n)));
    if (n < want && want != kMaxNe) r.sw = sw::kEndReached;
    return r;
}

Response Engine::get_challenge(const Command& cmd) {
    if (cmd.p1 || cmd.p2) return Response::status(sw::kWrongP1P2);
    // The challenge lengths a card gives: 4, 8 or 16 bytes, as Le asks.
    if (!cmd.data.empty() || !cmd.has_le || (cmd.ne != 4 && cmd.ne != 8 && cmd.ne != 16))
        return Response::status(sw::kWrongLength);
    challenge_ = random_bytes(cmd.ne);
    return Response::ok(challenge_);
}

Response Engine::get_response(const Command& cmd) {
    if (cmd.p1 || cmd.p2) return Response::status(sw::kWrongP1P2);
    if (!cmd.data.empty()) return Response::status(sw::kWrongLength);
    if (pending_.empty()) return Response::status(sw::kConditionsNotSatisfied);
    const std::size_t want = cmd.has_le ? cmd.ne : kMaxNe;
    if (want != kMaxNe && want > pending_.size())
        return Response::status(sw::exact_length(pending_.size()));
    const std::size_t n = std::min(want, pending_.size());
    Response r = Response::ok(Bytes(pending_.begin(), pending_.begin() + static_cast<long>(n)));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
    if (!pending_.empty()) r.sw = sw::bytes_available(pending_.size());
    return r;
}

}  // namespace vemo::sim::apdu
