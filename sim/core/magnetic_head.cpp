// The magnetic head at the magnetic read position.  It reads all three tracks while a card
// passes it (a card arriving at the read position, or travelling across it) and keeps what it
// read until the buffer is cleared, a reset empties it or the next pass replaces it.  Reading
// the buffer out (Cm "7" decoded, Cm "8" raw) leaves it as it is.
#include <algorithm>
#include <array>
#include <cstdio>

#include "../cards/magstripe.h"
#include "unit.h"

namespace vemo::sim {
namespace {

using iso7811::Status;

// The tracks a selection Pm "0".."6" names, in reply order.
const std::vector<int>& selection(std::uint8_t pm) {
    static const std::vector<int> kTracks[7] = {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3}};
    return kTracks[pm - '0'];
}

class MagneticHead : public UnitModule {
  public:
    std::string name() const override { return "magnetic"; }

    std::optional<Reply> handle(Unit& unit, const Command& c) override {
        (void)unit;
        if (c.cm != '7' && c.cm != '8') return std::nullopt;
        if (c.cm == '7' && c.pm == '9') {
            clear();
            return Reply::ok();
        }
        if (c.pm < '0' || c.pm > '6') return Reply::fail(unit_error::kParameter);
        const bool raw = c.cm == '8';
        Bytes header, fields;
        for (int t : selection(c.pm)) {
            const Track& track = tracks_[t - 1];
            // The decoded field holds the characters of a track read correctly; the raw field
            // every bit recorded, whatever the decoding made of it.
            const Bytes field = raw ? track.raw
                                : track.status == Status::Ok
                                    ? Bytes(track.text.begin(), track.text.end())
                                    : Bytes{};
            header.push_back(static_cast<std::uint8_t>(track.status));
            header.push_back(static_cast<std::uint8_t>(field.size()));
            fields.insert(fields.end(), field.begin(), field.end());
        }
        header.insert(header.end(), fields.begin(), fields.end());
        return Reply::ok(std::move(header));
    }

    void on_card_moved(Unit& unit, Card& card, int from, int to) override {
        (void)unit;
        const int head = static_cast<int>(Pos::Mag);
        const bool arrives = to == head && from != head;
        const bool crosses = std::min(from, to) < head && std::max(from, to) > head;
        if (arrives || crosses) read(card);
    }

    void on_reset(Unit& unit) override {
        (void)unit;
        clear();
    }

    void describe(const Unit& unit, json& state) const override {
        (void)unit;
        json tracks = json::array();
        for (const Track& t : tracks_) {
            char status[8];
            std::snprintf(status, sizeof status, "0x%02X", static_cast<unsigned>(t.status));
            tracks.push_back({{"status", status}, {"text", t.text}, {"raw_bytes", t.raw.size()}});
        }
        state["magnetic_head"] = {{"card", read_from_}, {"tracks", tracks}};
    }

  private:
    struct Track {
        Status status = Status::Blank;
        std::string text;
        Bytes raw;
    };

    void read(const Card& card) {
        const auto* stripe = dynamic_cast<const MagStripe*>(card.stripe.get());
        for (int t = 1; t <= 3; ++t) {
            const iso7811::Bits bits = stripe ? stripe->bits(t) : iso7811::Bits{};
            const iso7811::Decoded d = iso7811::decode(t, bits);
            tracks_[t - 1] =
                Track{d.status, d.text, d.status == Status::Blank ? Bytes{} : iso7811::pack(bits)};
        }
        read_from_ = card.id;
    }

    void clear() {
        tracks_ = {};
        read_from_.clear();
    }

    std::array<Track, 3> tracks_{};
    std::string read_from_;
};

ModuleRegistrar<MagneticHead> registrar;

}  // namespace
}  // namespace vemo::sim
