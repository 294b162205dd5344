#include "exchange.h"

#include <algorithm>
#include <cstring>

#include "../api.h"
#include "clock.h"
#include "frame.h"

namespace vemo::link {

// Part of the exchange where the rules differ: plain and addressed commands (the addressed
// procedure checks for surplus bytes and does not record the head on a body time-out), and the
// presence probe with its short limits and its own codes.
// clang-format off
const ReceiveRules& command_rules(bool addressed) {
    static const ReceiveRules plain{
        .ack_limit_ms = 1000, .ack_timeout = VEMO_ERR_ACK_TIMEOUT,
        .ack_read_failure = VEMO_ERR_READ, .not_ack = VEMO_ERR_BAD_HEAD,
        .enq_write_checked = true,
        .head_limit_ms = 12000, .head_timeout = VEMO_ERR_REPLY_TIMEOUT,
        .head_read_failure = VEMO_ERR_READ, .not_stx = VEMO_ERR_BAD_HEAD,
        .record_bad_head = true,
        .body_limit_ms = 12000, .body_timeout = VEMO_ERR_REPLY_TIMEOUT,
        .record_head_on_body_timeout = true,
        .check_surplus = false, .length_error = VEMO_ERR_BAD_LENGTH, .verify_bcc = true};
    static const ReceiveRules with_address{
        .ack_limit_ms = 1000, .ack_timeout = VEMO_ERR_ACK_TIMEOUT,
        .ack_read_failure = VEMO_ERR_READ, .not_ack = VEMO_ERR_BAD_HEAD,
        .enq_write_checked = true,
        .head_limit_ms = 12000, .head_timeout = VEMO_ERR_REPLY_TIMEOUT,
        .head_read_failure = VEMO_ERR_READ, .not_stx = VEMO_ERR_BAD_HEAD,
        .record_bad_head = true,
        .body_limit_ms = 12000, .body_timeout = VEMO_ERR_REPLY_TIMEOUT,
        .record_head_on_body_timeout = false,
        .check_surplus = true, .length_error = VEMO_ERR_BAD_LENGTH, .verify_bcc = true};
    return addressed ? with_address : plain;
}

const ReceiveRules& probe_rules(bool addressed) {
    static const ReceiveRules plain{
        .ack_limit_ms = 100, .ack_timeout = kPlainFailure, .ack_read_failure = kPlainFailure,
        .not_ack = kPlainFailure,
        .enq_write_checked = false,
        .head_limit_ms = 12000, .head_timeout = kPlainFailure, .head_read_failure = kPlainFailure,
        .not_stx = kPlainFailure,
        .record_bad_head = false,
        .body_limit_ms = 12000, .body_timeout = kPlainFailure, .record_head_on_body_timeout = false,
        .check_surplus = true, .length_error = kPlainFailure, .verify_bcc = false};
    static const ReceiveRules with_address{
        .ack_limit_ms = 100, .ack_timeout = VEMO_ERR_ACK_TIMEOUT, .ack_read_failure = kPlainFailure,
        .not_ack = VEMO_ERR_BAD_HEAD,
        .enq_write_checked = true,
        .head_limit_ms = 100, .head_timeout = VEMO_ERR_REPLY_TIMEOUT,
        .head_read_failure = VEMO_ERR_READ, .not_stx = VEMO_ERR_BAD_HEAD,
        .record_bad_head = false,
        .body_limit_ms = 100, .body_timeout = VEMO_ERR_REPLY_TIMEOUT,
        .record_head_on_body_timeout = false,
        .check_surplus = true, .length_error = VEMO_ERR_BAD_LENGTH, .verify_bcc = false};
    return addressed ? with_address : plain;
}
// clang-format on

namespace {

// The exchange itself; `cut_short` is set where it gives up on a reply the unit may still be
// sending (a refused answer, head or length, a read that failed part way, a time-out with bytes
// queued).
int receive(SerialPort* port, bool addressed, const ReceiveRules& r, std::uint8_t* frame,
            std::size_t capacity, std::size_t* frame_len, Record& rec, bool& cut_short) {
    const std::size_t ack_len = addressed ? 2 : 1;
    // A port that went away answers every wait at once with the phase's read failure.
    if (port == nullptr) return r.ack_timeout;
    // Counted from when the frame has left the line: a long frame at a low speed is still going
    // out long after write() returned, and the unit answers once it has all of it.
    const Micros ack_limit = std::chrono::milliseconds(r.ack_limit_ms) + port->until_written_out();
    const std::uint64_t ack_start = tick_us();
    if (const WaitResult w = port->wait_for(ack_len, ack_limit); w != WaitResult::Arrived)
        return w == WaitResult::Gone ? r.ack_read_failure : r.ack_timeout;
    std::uint8_t ack[2] = {0, 0};
    cut_short = true;
    if (port->read_block(ack, ack_len) != 0) return r.ack_read_failure;
    // Which byte is the unit's answer.  One with more queued behind it, or one that came before
    // the unit can have answered with more behind it within the answer window, is the tail of
    // something sent before (the rest of an earlier reply that came after the purge, a stray
    // byte after it): the answer is what follows.  One that came once the frame was out, with
    // nothing behind it for two character times (at least 5 ms), is the answer itself.
    bool quiet_behind = false;
    while (ack[0] != ACK) {
        const Micros elapsed(tick_us() - ack_start);
        if (elapsed > ack_limit) break;
        if (port->bytes_waiting() == 0) {
            const Micros wait =
                port->written_out() ? port->next_byte_time() : port->answer_window();
            if (port->wait_for(1, std::min(wait, ack_limit - elapsed)) != WaitResult::Arrived) {
                quiet_behind = true;
                break;
            }
        }
        std::memmove(ack, ack + 1, ack_len - 1);
        if (port->read_block(ack + ack_len - 1, 1) != 0) return r.ack_read_failure;
    }
    rec.append("RX: ", ack, ack_len);
    if (ack[0] != ACK) {
        // Nothing behind the refusal: the line is quiet already.
        cut_short = !quiet_behind;
        return r.not_ack;
    }
    cut_short = false;

    port->purge_output();
    port->purge_input();
    const std::uint8_t enq[2] = {ENQ, ack[1]};
    const int written = addressed ? port->write_block(enq, 2) : port->write_byte(ENQ);
    if (r.enq_write_checked && written != 0) return written;
    rec.append("TX: ", enq, ack_len);

    if (const WaitResult w = port->wait_for(4, std::chrono::milliseconds(r.head_limit_ms));
        w != WaitResult::Arrived) {
        cut_short = port->bytes_waiting() > 0;
        return w == WaitResult::Gone ? r.head_read_failure : r.head_timeout;
    }
    cut_short = true;
    const std::size_t head_len = addressed ? 4 : 3;
    if (capacity < head_len + 5) return r.length_error;
    if (port->read_block(frame, head_len) != 0) return r.head_read_failure;
    if (frame[0] != STX) {
        if (r.record_bad_head) rec.append("RX: ", frame, head_len);
        return r.not_stx;
    }
    const std::size_t len = (std::size_t{frame[head_len - 2]} << 8) | frame[head_len - 1];
    const std::size_t total = head_len + len + 2;
    if (total > capacity) {
        // The announced reply does not fit this command's reply buffer: nothing is read into
        // it, and its rest is dropped as it comes, so the next command's answer is its own.
        rec.append("RX: ", frame, head_len);
        port->discard(len + 2, std::chrono::milliseconds(r.body_limit_ms));
        cut_short = false;
        return r.length_error;
    }
    if (const WaitResult w =
            port->wait_for(len + 2, std::chrono::milliseconds(r.body_limit_ms), true);
        w != WaitResult::Arrived) {
        // The body's read failure is the read's own code.
        if (w == WaitResult::Gone) return VEMO_ERR_READ;
        if (r.record_head_on_body_timeout) rec.append("RX: ", frame, head_len);
        return r.body_timeout;
    }
    if (r.check_surplus && port->bytes_waiting() != len + 2) {
        rec.append("RX: ", frame, head_len);
        return r.length_error;
    }
    if (const int rc = port->read_block(frame + head_len, len + 2); rc != 0) return rc;
    cut_short = false;
    *frame_len = total;
    rec.append("RX: ", frame, total);
    if (r.verify_bcc && block_check(frame, total - 1) != frame[total - 1]) return VEMO_ERR_BAD_BCC;
    return 0;
}

}  // namespace

int receive_reply(SerialPort* port, bool addressed, const ReceiveRules& rules, std::uint8_t* frame,
                  std::size_t capacity, std::size_t* frame_len, Record& rec) {
    bool cut_short = false;
    const int rc = receive(port, addressed, rules, frame, capacity, frame_len, rec, cut_short);
    // What is left of a reply given up on would otherwise arrive after the next command's
    // purge and be read as its answer.
    if (rc != 0 && cut_short) port->settle(kLargestReplyFrame);
    return rc;
}

}  // namespace vemo::link
