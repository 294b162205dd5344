// The command transaction every command export runs: checks, frame, purge, write, record,
// receive, reply interpretation.  Families describe their command on top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "../api.h"
#include "frame.h"

namespace vemo::link {

class Record;
class SerialPort;

// The arguments every command export starts and ends with.
struct Target {
    void* handle;
    std::uint8_t use_addr;
    std::uint8_t mac_addr;
    char* record;
};

// The reply text: status ("P"/"N"), echoed Cm and Pm, then the reply data.
struct ReplyView {
    std::uint8_t status;
    std::uint8_t cm;
    std::uint8_t pm;
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t first() const { return size > 0 ? data[0] : 0; }
};

enum class ReceiveKind { Command, Probe };

// How the status of a reply turns into a result.
enum class StatusRule {
    Standard,  // "N": its error byte (0 gives -201); unknown status: first data byte
    Probe,     // any well-formed answer counts: "N" with a non-zero byte and unknown status give 0
    Iso15693,  // first data byte 1: 256 + the card's error code in the second
};

struct Rules {
    std::size_t reply_capacity = 30;  // the whole reply frame, STX to BCC
    ReceiveKind receive = ReceiveKind::Command;
    StatusRule status = StatusRule::Standard;
    bool never_addressed = false;  // frames without address whatever UseAddr says
    // Every failure to receive the reply (time-outs, bad head, length, BCC, read failures) is
    // reported as the one plain code -1, without telling which.
    bool receive_failure_reported_as_plain = false;
};

// Called on a positive reply with the echo checked; returns the command's result.
using PositiveHandler = std::function<int(const ReplyView&)>;
// Called once a complete reply has been received, before its echo and status are examined.
using ReceivedHook = std::function<void()>;

// The bytes an exchange sends, given whether it is addressed.
using Outgoing = std::function<std::vector<std::uint8_t>(bool addressed)>;
// The rest of an exchange once its bytes are out: its result.  `port` is NULL when the handle is
// not the open port; `record` holds the "TX: " line of the bytes sent.
using Receive = std::function<int(SerialPort* port, bool addressed, Record& record)>;

// The start every exchange with the unit shares.  Checks in the order handle (-101), own inputs
// (-201), address (-201: MacAddr above 8 when addressed, that is UseAddr set on an `addressable`
// exchange), so nothing is sent and the record is untouched on an argument error.  Then, under
// the command lock: both queues purged, the outgoing bytes written (not examined: bytes that did
// not go out show as the answer's time-out), the record started with them, and `receive` run.
int run_exchange(const Target& target, bool inputs_valid, bool addressable,
                 const Outgoing& outgoing, const Receive& receive);

// The request data of a command, built only once the checks have passed: a caller's input
// bytes are read for a command that is sent, never on an argument error.  An empty builder
// means no request data.
using RequestData = std::function<std::vector<std::uint8_t>()>;

// A command: the checks and the start of `run_exchange` with the frame of Cm, Pm and the
// request data, then the reply received and interpreted.
int transact(const Target& target, bool inputs_valid, std::uint8_t cm, std::uint8_t pm,
             const RequestData& data, const Rules& rules, const PositiveHandler& on_positive = {},
             const ReceivedHook& on_received = {});

// The same with the request built beforehand, for commands whose data holds no caller input
// behind a pointer.
int transact(const Target& target, bool inputs_valid, const Request& request, const Rules& rules,
             const PositiveHandler& on_positive = {}, const ReceivedHook& on_received = {});

// Request data: `head`, then `n` bytes from `bytes`, read when the request is built.
inline RequestData with_bytes(std::vector<std::uint8_t> head, const unsigned char* bytes,
                              std::size_t n) {
    return [head = std::move(head), bytes, n] {
        std::vector<std::uint8_t> data = head;
        if (n) data.insert(data.end(), bytes, bytes + n);
        return data;
    };
}

// A code the caller gives, within lo..hi.
inline bool in_range(unsigned char v, unsigned char lo, unsigned char hi) {
    return v >= lo && v <= hi;
}

// A pointer the command reads or writes `n` bytes through must be given: a NULL buffer that
// the command needs is an argument error (-201), found before anything is sent.
inline bool given(const void* p, std::size_t n = 1) {
    return n == 0 || p != nullptr;
}

}  // namespace vemo::link
