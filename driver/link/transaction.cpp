#include "transaction.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "../api.h"
#include "exchange.h"
#include "port_registry.h"
#include "record.h"

namespace vemo::link {
namespace {

int interpret(std::uint8_t cm, const Rules& rules, const ReplyView& reply,
              const PositiveHandler& on_positive) {
    if (reply.cm != cm) return VEMO_ERR_OTHER_COMMAND;
    const std::uint8_t first = reply.first();
    const bool positive = reply.status == 'P';
    const bool negative = reply.status == 'N';
    switch (rules.status) {
        case StatusRule::Probe:
            if (negative) return first ? 0 : VEMO_ERR_PARAM;
            if (!positive) return 0;
            break;
        case StatusRule::Iso15693:
            if (!positive && first == 1)
                return VEMO_ISO15693_ERROR_BASE + (reply.size > 1 ? reply.data[1] : 0);
            [[fallthrough]];
        case StatusRule::Standard:
            // A status that is not "P" is a failure: its error byte, and -201 when the byte is 0
            // (a failure must never read as success).
            if (!positive) return first ? first : VEMO_ERR_PARAM;
            break;
    }
    return on_positive ? on_positive(reply) : 0;
}

}  // namespace

int run_exchange(const Target& target, bool inputs_valid, bool addressable,
                 const Outgoing& outgoing, const Receive& receive) {
    if (target.handle == nullptr) return VEMO_ERR_NO_PORT;
    if (!inputs_valid) return VEMO_ERR_PARAM;
    const bool addressed = addressable && target.use_addr != 0;
    if (addressed && target.mac_addr > 8) return VEMO_ERR_PARAM;

    std::lock_guard lock(command_lock());
    const std::vector<std::uint8_t> bytes = outgoing(addressed);
    SerialPort* port = port_for(target.handle);
    if (port) {
        port->purge_output();
        port->purge_input();
        // Not examined: bytes that did not go out show as the answer's time-out.
        (void)port->write_block(bytes.data(), bytes.size());
    }
    Record record(target.record);
    record.start("TX: ", bytes.data(), bytes.size());
    return receive(port, addressed, record);
}

int transact(const Target& target, bool inputs_valid, std::uint8_t cm, std::uint8_t pm,
             const RequestData& data, const Rules& rules, const PositiveHandler& on_positive,
             const ReceivedHook& on_received) {
    const auto frame = [&](bool addressed) {
        Request request{cm, pm, {}};
        if (data) request.data = data();
        return build_frame(request, addressed, target.mac_addr);
    };
    const auto receive = [&](SerialPort* port, bool addressed, Record& record) {
        std::array<std::uint8_t, kLargestReplyFrame> reply{};
        const std::size_t capacity = std::min(rules.reply_capacity, reply.size());
        const ReceiveRules& receive_rules =
            rules.receive == ReceiveKind::Probe ? probe_rules(addressed) : command_rules(addressed);
        std::size_t reply_len = 0;
        int rc = receive_reply(port, addressed, receive_rules, reply.data(), capacity, &reply_len,
                               record);
        // The text must hold status, Cm and Pm before anything in it can be read.
        const std::size_t text_at = addressed ? 4 : 3;
        const std::size_t text_len = rc == 0 ? reply_len - text_at - 2 : 0;
        if (rc == 0 && text_len < 3) rc = receive_rules.length_error;
        if (rc != 0) return rules.receive_failure_reported_as_plain ? kPlainFailure : rc;

        if (on_received) on_received();
        const std::uint8_t* text = reply.data() + text_at;
        const ReplyView view{text[0], text[1], text[2], text + 3, text_len - 3};
        return interpret(cm, rules, view, on_positive);
    };
    return run_exchange(target, inputs_valid, !rules.never_addressed, frame, receive);
}

int transact(const Target& target, bool inputs_valid, const Request& request, const Rules& rules,
             const PositiveHandler& on_positive, const ReceivedHook& on_received) {
    return transact(
        target, inputs_valid, request.cm, request.pm, [&request] { return request.data; }, rules,
        on_positive, on_received);
}

}  // namespace vemo::link
