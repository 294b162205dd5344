#include "pcsc_client.h"

#include <dlfcn.h>
#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>

namespace vemo::tools {
namespace {

static_assert(std::is_same_v<SCARDCONTEXT, long> && std::is_same_v<SCARDHANDLE, long>);

// libpcsclite's functions, looked up once.
struct Library {
    decltype(&::SCardEstablishContext) establish = nullptr;
    decltype(&::SCardReleaseContext) release = nullptr;
    decltype(&::SCardIsValidContext) is_valid = nullptr;
    decltype(&::SCardListReaders) list = nullptr;
    decltype(&::SCardGetStatusChange) status_change = nullptr;
    decltype(&::SCardConnect) connect = nullptr;
    decltype(&::SCardReconnect) reconnect = nullptr;
    decltype(&::SCardDisconnect) disconnect = nullptr;
    decltype(&::SCardStatus) status = nullptr;
    decltype(&::SCardTransmit) transmit = nullptr;
    decltype(&::SCardCancel) cancel = nullptr;
    decltype(&::pcsc_stringify_error) stringify = nullptr;
    std::string error;  // why it could not be loaded; empty when loaded

    Library() {
        void* h = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* why = dlerror();
            error = why ? why : "libpcsclite.so.1 cannot be loaded";
            return;
        }
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            if (!fn && error.empty()) error = std::string("libpcsclite.so.1 lacks ") + name;
        };
        get(establish, "SCardEstablishContext");
        get(release, "SCardReleaseContext");
        get(is_valid, "SCardIsValidContext");
        get(list, "SCardListReaders");
        get(status_change, "SCardGetStatusChange");
        get(connect, "SCardConnect");
        get(reconnect, "SCardReconnect");
        get(disconnect, "SCardDisconnect");
        get(status, "SCardStatus");
        get(transmit, "SCardTransmit");
        get(cancel, "SCardCancel");
        get(stringify, "pcsc_stringify_error");
    }
};

const Library& lib() {
    static const Library library;
    return library;
}

PcscHint hint_for(LONG code) {
    switch (code) {
        case SCARD_E_NO_SERVICE:
        case SCARD_E_SERVICE_STOPPED:
        case SCARD_F_COMM_ERROR:
            return PcscHint::NoService;
        case SCARD_E_NO_READERS_AVAILABLE:
            return PcscHint::NoReader;
        case SCARD_E_UNKNOWN_READER:
        case SCARD_E_READER_UNAVAILABLE:
            return PcscHint::ReaderGone;
        case SCARD_E_NO_SMARTCARD:
        case SCARD_E_TIMEOUT:
        case SCARD_W_UNPOWERED_CARD:
            return PcscHint::NoCard;
        case SCARD_W_REMOVED_CARD:
            return PcscHint::CardRemoved;
        case SCARD_E_NOT_TRANSACTED:
            return PcscHint::NoAnswer;
        case SCARD_W_RESET_CARD:
            return PcscHint::CardReset;
        case SCARD_E_INVALID_HANDLE:
            return PcscHint::NotConnected;
    }
    return PcscHint::None;
}

// Marks the library call under way for the time of its scope.
class Calling {
  public:
    Calling(std::atomic<const char*>& current, const char* call) : current_(current) {
        current_ = call;
    }
    ~Calling() { current_ = ""; }
    Calling(const Calling&) = delete;
    Calling& operator=(const Calling&) = delete;

  private:
    std::atomic<const char*>& current_;
};

PcscError failure(const char* call, LONG code) {
    const char* text = lib().stringify ? lib().stringify(code) : "";
    return PcscError{call, code, text ? text : "", hint_for(code)};
}

void exit_past_pcsc(int status, void*);

// The thread every libpcsclite call of the process runs on.  It is made once and never
// destroyed, so that nothing (the exit included) waits for a call that hangs.
class PcscThread {
  public:
    using State = PcscCall::State;
    static PcscThread& get() {
        static PcscThread* const thread = new PcscThread;
        return *thread;
    }
    // Queues `call`, or gives it up at once while the thread is in a call that overran.
    void post(const std::shared_ptr<State>& call);
    // Whether the thread is in a job (or in the release after one that was given up).
    bool busy();

  private:
    PcscThread() {
        on_exit(exit_past_pcsc, nullptr);
        std::thread([this] { run(); }).detach();
    }
    void run();

    std::mutex m_;
    std::condition_variable work_;
    std::deque<std::shared_ptr<State>> queue_;
    std::shared_ptr<State> running_;
};

}  // namespace

struct PcscCall::State {
    enum class Phase { Queued, Running, Returned, GivenUp };
    std::mutex m;
    std::condition_variable changed;
    Phase phase = Phase::Queued;
    PcscClient::Job job;
    std::shared_ptr<PcscSession> session;  // dropped on the PC/SC thread once the job is done
    std::chrono::steady_clock::time_point deadline;
    int limit_ms = 0;
    Result result;

    bool over() const { return phase == Phase::Returned || phase == Phase::GivenUp; }
    // Under `m`: the caller stops waiting, told that `call` got no answer.  A job under way
    // is left to the PC/SC thread, which releases the session when the job returns; a wait for
    // a card is cancelled where pcscd still takes that.
    void give_up(const char* call, const std::string& why) {
        if (phase == Phase::Running && session) session->cancel_wait();
        phase = Phase::GivenUp;
        result = PcscError{*call ? call : "pcscd", 0, "pcscd does not answer (" + why + ")",
                           PcscHint::NotAnswering};
        changed.notify_all();
    }
    // At the deadline: the call under way is the one that got no answer.
    void give_up_late() {
        give_up(session ? session->current_call() : "",
                "no answer within " + std::to_string(limit_ms) + " ms");
    }
};

namespace {

bool PcscThread::busy() {
    std::lock_guard lock(m_);
    if (!running_) return false;
    std::lock_guard running(running_->m);
    return running_->phase != State::Phase::Returned;
}

// At exit, while the PC/SC thread is still in a call (one that hangs, most likely): the output
// is flushed and the process ends before the libraries' clean-up, as libpcsclite's would free
// what that call is using.
void exit_past_pcsc(int status, void*) {
    if (!PcscThread::get().busy()) return;
    std::fflush(nullptr);
    std::_Exit(status);
}

void PcscThread::post(const std::shared_ptr<State>& call) {
    std::lock_guard lock(m_);
    if (running_) {
        std::lock_guard running(running_->m);
        if (!running_->over() && std::chrono::steady_clock::now() >= running_->deadline)
            running_->give_up_late();
        if (running_->phase == State::Phase::GivenUp) {
            const char* stuck = running_->session ? running_->session->current_call() : "";
            std::lock_guard refused(call->m);
            call->give_up(stuck, "an earlier call still waits for it");
            return;
        }
    }
    queue_.push_back(call);
    work_.notify_one();
}

void PcscThread::run() {
    while (true) {
        std::shared_ptr<State> call;
        {
            std::unique_lock lock(m_);
            running_.reset();
            work_.wait(lock, [this] { return !queue_.empty(); });
            call = std::move(queue_.front());
            queue_.pop_front();
            running_ = call;
        }
        std::shared_ptr<PcscSession> session;
        PcscClient::Job job;
        {
            std::lock_guard lock(call->m);
            session = std::move(call->session);
            job = std::move(call->job);
            if (call->phase != State::Phase::Queued) continue;  // given up before it began
            call->session = session;  // for give_up(): the call under way, the wait to cancel
            call->phase = State::Phase::Running;
        }
        PcscCall::Result result = job(*session);
        bool given_up = false;
        {
            std::lock_guard lock(call->m);
            call->session.reset();
            given_up = call->phase == State::Phase::GivenUp;
            if (!given_up) {
                call->result = std::move(result);
                call->phase = State::Phase::Returned;
                call->changed.notify_all();
            }
        }
        // Its caller was told it failed: nothing of it stays open.  (Not under the call's lock:
        // pcscd may keep this waiting too, and post() looks at the call meanwhile.)
        if (given_up) session->release();
    }
}

}  // namespace

std::string describe(const PcscError& e, texts::Lang lang) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(e.code) & 0xFFFFFFFFUL);
    // Built by appending: GCC 12 warns (-Wrestrict, a known false positive) about a chain of
    // string concatenations inlined here.
    std::string out = e.call;
    out.append(": ");
    if (e.code) out.append(code).append(" ");
    out.append(e.text);
    if (const char* hint = texts::pcsc_hint_text(e.hint, lang); *hint)
        out.append("\n").append(hint);
    return out;
}

// ---- The session: libpcsclite's calls, on the PC/SC thread ------------------------------

const char* PcscSession::current_call() const {
    return current_call_;
}

void PcscSession::cancel_wait() {
    if (const long ctx = waiting_context_; ctx && lib().error.empty())
        std::thread([ctx] { lib().cancel(ctx); }).detach();
}

void PcscSession::release() {
    if (card_) {
        Calling c(current_call_, "SCardDisconnect");
        lib().disconnect(card_, SCARD_LEAVE_CARD);
    }
    if (context_) {
        Calling c(current_call_, "SCardReleaseContext");
        lib().release(context_);
    }
    card_ = context_ = 0;
}

PcscSession::Result PcscSession::context() {
    const Library& l = lib();
    if (!l.error.empty())
        return PcscError{"dlopen", SCARD_E_NO_SERVICE, l.error, PcscHint::NoLibrary};
    // pcscd may have been restarted since: a context it no longer knows is made anew.
    if (context_ && l.is_valid(context_) == SCARD_S_SUCCESS) return std::nullopt;
    card_ = 0;
    context_ = 0;
    SCARDCONTEXT ctx = 0;
    Calling c(current_call_, "SCardEstablishContext");
    const LONG rc = l.establish(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx);
    if (rc != SCARD_S_SUCCESS) return failure("SCardEstablishContext", rc);
    context_ = ctx;
    return std::nullopt;
}

PcscSession::Result PcscSession::list_readers(std::vector<std::string>& readers) {
    readers.clear();
    if (auto e = context()) return e;
    Calling c(current_call_, "SCardListReaders");
    DWORD size = 0;
    LONG rc = lib().list(context_, nullptr, nullptr, &size);
    if (rc == SCARD_E_NO_READERS_AVAILABLE) return std::nullopt;  // an empty list
    if (rc != SCARD_S_SUCCESS) return failure("SCardListReaders", rc);
    std::string names(size, '\0');
    rc = lib().list(context_, nullptr, names.data(), &size);
    if (rc == SCARD_E_NO_READERS_AVAILABLE) return std::nullopt;
    if (rc != SCARD_S_SUCCESS) return failure("SCardListReaders", rc);
    names.resize(std::min<std::size_t>(size, names.size()));
    // A list of names, each ending in NUL, the list in another NUL.
    for (std::size_t at = 0; at < names.size() && names[at] != '\0';) {
        const std::size_t end = names.find('\0', at);
        readers.push_back(names.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

PcscSession::Result PcscSession::wait_for_card(const std::string& reader, int wait_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    SCARD_READERSTATE state{};
    state.szReader = reader.c_str();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    DWORD timeout = 0;  // the first call reports the state as it is, later ones wait for a change
    Calling c(current_call_, "SCardGetStatusChange");
    waiting_context_ = context_;
    struct NotWaiting {
        std::atomic<long>& context;
        ~NotWaiting() { context = 0; }
    } not_waiting{waiting_context_};
    while (true) {
        const LONG rc = lib().status_change(context_, timeout, &state, 1);
        if (rc == SCARD_E_TIMEOUT || rc == SCARD_E_CANCELLED)
            return std::nullopt;  // SCardConnect says what is missing
        if (rc != SCARD_S_SUCCESS) return failure("SCardGetStatusChange", rc);
        if (state.dwEventState & (SCARD_STATE_PRESENT | SCARD_STATE_UNKNOWN)) return std::nullopt;
        state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        timeout = static_cast<DWORD>(left.count());
    }
}

PcscSession::Result PcscSession::connect(const std::string& reader, PcscCard& card, int wait_ms) {
    if (auto e = context()) return e;
    if (card_) disconnect();
    if (wait_ms > 0)
        if (auto e = wait_for_card(reader, wait_ms)) return e;
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    Calling c(current_call_, "SCardConnect");
    const LONG rc = lib().connect(context_, reader.c_str(), SCARD_SHARE_SHARED,
                                  SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol);
    if (rc != SCARD_S_SUCCESS) return failure("SCardConnect", rc);
    card_ = handle;
    protocol_ = protocol;
    return read_card(card);
}

PcscSession::Result PcscSession::read_card(PcscCard& card) {
    BYTE atr[MAX_ATR_SIZE];
    DWORD atr_len = sizeof atr, state = 0, protocol = 0;
    char name[MAX_READERNAME];
    DWORD name_len = sizeof name;
    Calling c(current_call_, "SCardStatus");
    const LONG rc = lib().status(card_, name, &name_len, &state, &protocol, atr, &atr_len);
    if (rc != SCARD_S_SUCCESS) return failure("SCardStatus", rc);
    card = PcscCard{protocol_, Bytes(atr, atr + std::min<DWORD>(atr_len, sizeof atr))};
    return std::nullopt;
}

PcscSession::Result PcscSession::reset(PcscCard& card) {
    if (!card_) return failure("SCardReconnect", SCARD_E_INVALID_HANDLE);
    DWORD protocol = 0;
    Calling c(current_call_, "SCardReconnect");
    const LONG rc =
        lib().reconnect(card_, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                        SCARD_RESET_CARD, &protocol);
    if (rc != SCARD_S_SUCCESS) return failure("SCardReconnect", rc);
    protocol_ = protocol;
    return read_card(card);
}

PcscSession::Result PcscSession::transmit(const Bytes& apdu, Bytes& response) {
    response.clear();
    if (!card_) return failure("SCardTransmit", SCARD_E_INVALID_HANDLE);
    const SCARD_IO_REQUEST pci{protocol_, sizeof(SCARD_IO_REQUEST)};
    Bytes buf(MAX_BUFFER_SIZE_EXTENDED);
    DWORD len = static_cast<DWORD>(buf.size());
    Calling c(current_call_, "SCardTransmit");
    const LONG rc = lib().transmit(card_, &pci, apdu.data(), static_cast<DWORD>(apdu.size()),
                                   nullptr, buf.data(), &len);
    if (rc != SCARD_S_SUCCESS) return failure("SCardTransmit", rc);
    buf.resize(std::min<std::size_t>(len, buf.size()));
    response = std::move(buf);
    return std::nullopt;
}

PcscSession::Result PcscSession::disconnect() {
    if (!card_) return std::nullopt;
    const SCARDHANDLE handle = card_;
    card_ = 0;
    Calling c(current_call_, "SCardDisconnect");
    const LONG rc = lib().disconnect(handle, SCARD_LEAVE_CARD);
    // A card that went away meanwhile has no session left to close.
    if (rc != SCARD_S_SUCCESS && rc != SCARD_W_REMOVED_CARD && rc != SCARD_E_INVALID_HANDLE)
        return failure("SCardDisconnect", rc);
    return std::nullopt;
}

// ---- A call under way ---------------------------------------------------------------------

bool PcscCall::finished() {
    std::lock_guard lock(state_->m);
    if (!state_->over() && std::chrono::steady_clock::now() >= state_->deadline)
        state_->give_up_late();
    return state_->over();
}

void PcscCall::wait() {
    std::unique_lock lock(state_->m);
    if (!state_->changed.wait_until(lock, state_->deadline, [&] { return state_->over(); }))
        state_->give_up_late();
}

PcscCall::Result PcscCall::result() const {
    std::lock_guard lock(state_->m);
    return state_->result;
}

// ---- The client -----------------------------------------------------------------------------

PcscClient::PcscClient(PcscLimits limits) : limits_(limits) {}

PcscClient::~PcscClient() {
    // A wait for a card under way ends at once where pcscd still answers.
    session_->cancel_wait();
    start(
        [](PcscSession& s) {
            s.release();
            return Result{};
        },
        limits_.answer_ms);
}

std::shared_ptr<PcscCall> PcscClient::start(Job job, int limit_ms) {
    auto state = std::make_shared<PcscCall::State>();
    state->job = std::move(job);
    state->session = session_;
    state->limit_ms = limit_ms;
    state->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    PcscThread::get().post(state);
    return std::make_shared<PcscCall>(state);
}

template <class T>
PcscClient::Result PcscClient::call(const std::function<Result(PcscSession&, T&)>& job, T& value,
                                    int limit_ms) {
    auto out = std::make_shared<T>();
    const auto c = start([job, out](PcscSession& s) { return job(s, *out); }, limit_ms);
    c->wait();
    Result r = c->result();
    if (!r) value = std::move(*out);  // the job has returned: `out` is no longer written
    return r;
}

PcscClient::Result PcscClient::list_readers(std::vector<std::string>& readers) {
    readers.clear();
    return call<std::vector<std::string>>(
        [](PcscSession& s, std::vector<std::string>& out) { return s.list_readers(out); }, readers,
        limits_.answer_ms);
}

PcscClient::Result PcscClient::connect(const std::string& reader, PcscCard& card, int wait_ms) {
    return call<PcscCard>(
        [reader, wait_ms](PcscSession& s, PcscCard& out) {
            return s.connect(reader, out, wait_ms);
        },
        card, std::max(wait_ms, 0) + limits_.card_ms);
}

PcscClient::Result PcscClient::reset(PcscCard& card) {
    return call<PcscCard>([](PcscSession& s, PcscCard& out) { return s.reset(out); }, card,
                          limits_.card_ms);
}

PcscClient::Result PcscClient::transmit(const Bytes& apdu, Bytes& response) {
    response.clear();
    return call<Bytes>([apdu](PcscSession& s, Bytes& out) { return s.transmit(apdu, out); },
                       response, limits_.card_ms);
}

PcscClient::Result PcscClient::disconnect() {
    bool unused = false;
    return call<bool>([](PcscSession& s, bool&) { return s.disconnect(); }, unused,
                      limits_.answer_ms);
}

}  // namespace vemo::tools
