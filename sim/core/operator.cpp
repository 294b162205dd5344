#include "operator.h"

namespace vemo::sim {

std::optional<Clock::time_point> OperatorStandIn::tick(Unit& u, Clock::time_point now) {
    if (!enabled) {
        insert_due_.reset();
        take_due_.reset();
        return std::nullopt;
    }
    if (u.card_at(Pos::Gate)) {
        if (!take_due_) take_due_ = now + take_delay;
        if (now >= *take_due_) {
            std::string why;
            if (auto c = u.take(why)) hand.push_back(std::move(c));
            take_due_.reset();
        }
    } else {
        take_due_.reset();
    }
    if (u.entry_enabled() && !u.card_in_channel() && !hand.empty()) {
        if (!insert_due_) insert_due_ = now + insert_delay;
        if (now >= *insert_due_) {
            std::string why;
            auto next = hand.front();
            hand.pop_front();
            // A card the unit refuses goes to the back of the hand; the next one is tried later.
            if (!u.insert(next, why)) hand.push_back(std::move(next));
            insert_due_.reset();
        }
    } else {
        insert_due_.reset();
    }
    std::optional<Clock::time_point> next = insert_due_;
    if (take_due_ && (!next || *take_due_ < *next)) next = take_due_;
    return next;
}

json OperatorStandIn::describe() const {
    json cards = json::array();
    for (const auto& c : hand)
        cards.push_back(c->id);
    return {{"enabled", enabled},
            {"insert_delay_ms", insert_delay.count()},
            {"take_delay_ms", take_delay.count()},
            {"hand", cards}};
}

}  // namespace vemo::sim
