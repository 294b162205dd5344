// The host's PC/SC readers through pcsc-lite, for the command line and the operators' program:
// the reader list, a shared card session (T=0 or T=1), reset, APDU exchange, and failures that
// carry the PC/SC code, pcsc-lite's text and a hint.
//
// libpcsclite is loaded when first needed, so the programs start and do everything else without
// it or without pcscd.  It has no time-out of its own: a pcscd that is stopped or hung leaves a
// call waiting for good, holding the library's locks so that every later call of the process
// waits behind it.  So every call runs on one thread of the process kept for them (PcscCall),
// and a call that has not returned within its limit is given up: its caller gets "pcscd does not
// answer" and goes on, the thread stays with the call (it is never waited for, not even at exit)
// and later calls are refused at once until it returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "texts/pcsc_text.h"

namespace vemo::tools {

using texts::PcscHint;

struct PcscError {
    std::string call;  // "SCardConnect" ...
    long code = 0;  // the PC/SC result (SCARD_E_..., SCARD_W_...); 0 when the call did not return
    std::string text;  // pcsc_stringify_error's text, or why the library did not load
    PcscHint hint = PcscHint::None;
};

// "SCardConnect: 0x80100069 Card was removed." and, on a line of its own, the hint.
std::string describe(const PcscError& error, texts::Lang lang = texts::Lang::English);

struct PcscCard {
    unsigned long protocol = 0;  // SCARD_PROTOCOL_T0 (1) or SCARD_PROTOCOL_T1 (2)
    std::vector<std::uint8_t> atr;
};

// How long pcscd may take over a call before it is given up as not answering.
struct PcscLimits {
    int answer_ms = 3000;  // what pcscd answers by itself: the context, the reader list, closing
    int card_ms = 10000;   // what waits for the card too: connecting (beyond its wait for the
                           // card to come), reset, an APDU exchange
};

// One card session with pcscd, called on the PC/SC thread only (PcscClient::start's jobs): it
// can block as long as pcscd does.
class PcscSession {
  public:
    using Bytes = std::vector<std::uint8_t>;
    using Result = std::optional<PcscError>;  // nullopt: success

    PcscSession() = default;
    // Calls nothing: a session is released by release() on the PC/SC thread (the client does
    // that), so that dropping one never waits for pcscd.
    ~PcscSession() = default;
    PcscSession(const PcscSession&) = delete;
    PcscSession& operator=(const PcscSession&) = delete;

    Result list_readers(std::vector<std::string>& readers);
    // Opens a shared session with the card in `reader`, T=0 or T=1, waiting up to `wait_ms`
    // for a card to come.  A session that is open is closed first.
    Result connect(const std::string& reader, PcscCard& card, int wait_ms = 0);
    // Resets the card of the session and reads its ATR again.
    Result reset(PcscCard& card);
    Result transmit(const Bytes& apdu, Bytes& response);
    Result disconnect();
    // Leaves the card and releases the context; the next call establishes a new one.
    void release();

    // The library call under way ("" between calls); any thread may ask.
    const char* current_call() const;
    // Ends a wait for a card under way: any thread may call it, and it never waits (SCardCancel
    // goes from a thread of its own, which may wait as long as pcscd does).
    void cancel_wait();

  private:
    // A context with pcscd, established when there is none or pcscd no longer knows it.
    Result context();
    Result wait_for_card(const std::string& reader, int wait_ms);
    // The ATR of the session's card.
    Result read_card(PcscCard& card);

    long context_ = 0;  // SCARDCONTEXT; 0: none
    long card_ = 0;     // SCARDHANDLE; 0: no session
    unsigned long protocol_ = 0;
    std::atomic<const char*> current_call_{""};
    std::atomic<long> waiting_context_{0};  // the context of a wait for a card under way
};

// A job under way on the PC/SC thread.  The caller polls finished() or waits; a job still
// running at its deadline is given up with "pcscd does not answer", and a job still queued
// then never runs.
class PcscCall {
  public:
    using Result = PcscSession::Result;
    struct State;
    explicit PcscCall(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // True once the job has returned or has been given up (its deadline is checked here).
    bool finished();
    // Waits until finished().
    void wait();
    // The job's result once finished(); "pcscd does not answer" for a job given up.
    Result result() const;

  private:
    std::shared_ptr<State> state_;
};

class PcscClient {
  public:
    using Bytes = PcscSession::Bytes;
    using Result = PcscSession::Result;
    using Job = std::function<Result(PcscSession&)>;

    explicit PcscClient(PcscLimits limits = {});
    // Never waits: the session is released on the PC/SC thread when it is free.
    ~PcscClient();
    PcscClient(const PcscClient&) = delete;
    PcscClient& operator=(const PcscClient&) = delete;

    const PcscLimits& limits() const { return limits_; }
    void set_limits(const PcscLimits& limits) { limits_ = limits; }

    // Runs `job` with the client's session on the PC/SC thread and gives it up when it has not
    // returned within `limit_ms`.  What the job fills in must be its own (a shared_ptr), and be
    // read only after finished() with a result from the job.  A job that was given up while it
    // ran leaves the session released when it returns at last.
    std::shared_ptr<PcscCall> start(Job job, int limit_ms);

    // The session's calls, each waiting at most its limit.
    Result list_readers(std::vector<std::string>& readers);
    Result connect(const std::string& reader, PcscCard& card, int wait_ms = 0);
    Result reset(PcscCard& card);
    Result transmit(const Bytes& apdu, Bytes& response);
    Result disconnect();

  private:
    // Runs `job` (which fills in `out`) and waits; `value` gets `out` on success.
    template <class T>
    Result call(const std::function<Result(PcscSession&, T&)>& job, T& value, int limit_ms);

    PcscLimits limits_;
    std::shared_ptr<PcscSession> session_ = std::make_shared<PcscSession>();
};

}  // namespace vemo::tools
