// Receiving the unit's answer to a command frame: ACK, ENQ, reply frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record.h"
#include "serial_port.h"

namespace vemo::link {

// The plain -1 that the presence probe (without address: for every failure; with address: when
// the acknowledge cannot be read) and the AT24/AT45 commands report for a failure to receive.
// It shares the value of VEMO_ERR_OTHER_COMMAND, not its meaning.
inline constexpr int kPlainFailure = -1;

// Limits and result codes of one receive procedure.  Commands use the command rules; the
// presence probe has its own short-limit variant.
struct ReceiveRules {
    std::uint32_t ack_limit_ms;
    int ack_timeout;
    int ack_read_failure;
    int not_ack;
    bool enq_write_checked;
    std::uint32_t head_limit_ms;
    int head_timeout;
    int head_read_failure;
    int not_stx;
    bool record_bad_head;
    std::uint32_t body_limit_ms;
    int body_timeout;
    bool record_head_on_body_timeout;
    bool check_surplus;  // more bytes queued than the announced length accounts for
    int length_error;    // surplus bytes, or a reply larger than the command's reply buffer
    bool verify_bcc;
};

const ReceiveRules& command_rules(bool addressed);
const ReceiveRules& probe_rules(bool addressed);

// Runs the exchange after the command frame was written.  On success `frame` holds the whole
// reply (STX to BCC) and `frame_len` its length, never more than `capacity`; the record gets the
// "RX: "/"TX: " lines the procedure prescribes.  `port` NULL (a handle that is not the open port)
// cannot receive anything: the acknowledge wait fails at once.
int receive_reply(SerialPort* port, bool addressed, const ReceiveRules& rules, std::uint8_t* frame,
                  std::size_t capacity, std::size_t* frame_len, Record& rec);

}  // namespace vemo::link
