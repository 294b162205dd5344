#include "pcsc_client.h"

#include <dlfcn.h>
#include <winscard.h>

#include <chrono>
#include <cstdio>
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

PcscError failure(const char* call, LONG code) {
    const char* text = lib().stringify ? lib().stringify(code) : "";
    return PcscError{call, code, text ? text : "", hint_for(code)};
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

PcscClient::~PcscClient() {
    release();
}

void PcscClient::release() {
    if (card_) lib().disconnect(card_, SCARD_LEAVE_CARD);
    if (context_) lib().release(context_);
    card_ = context_ = 0;
}

PcscClient::Result PcscClient::context() {
    const Library& l = lib();
    if (!l.error.empty())
        return PcscError{"dlopen", SCARD_E_NO_SERVICE, l.error, PcscHint::NoLibrary};
    // pcscd may have been restarted since: a context it no longer knows is made anew.
    if (context_ && l.is_valid(context_) == SCARD_S_SUCCESS) return std::nullopt;
    card_ = 0;
    context_ = 0;
    SCARDCONTEXT ctx = 0;
    const LONG rc = l.establish(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx);
    if (rc != SCARD_S_SUCCESS) return failure("SCardEstablishContext", rc);
    context_ = ctx;
    return std::nullopt;
}

PcscClient::Result PcscClient::list_readers(std::vector<std::string>& readers) {
    readers.clear();
    if (auto e = context()) return e;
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

PcscClient::Result PcscClient::wait_for_card(const std::string& reader, int wait_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    SCARD_READERSTATE state{};
    state.szReader = reader.c_str();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    DWORD timeout = 0;  // the first call reports the state as it is, later ones wait for a change
    while (true) {
        const LONG rc = lib().status_change(context_, timeout, &state, 1);
        if (rc == SCARD_E_TIMEOUT) return std::nullopt;  // SCardConnect says what is missing
        if (rc != SCARD_S_SUCCESS) return failure("SCardGetStatusChange", rc);
        if (state.dwEventState & (SCARD_STATE_PRESENT | SCARD_STATE_UNKNOWN)) return std::nullopt;
        state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        timeout = static_cast<DWORD>(left.count());
    }
}

PcscClient::Result PcscClient::connect(const std::string& reader, PcscCard& card, int wait_ms) {
    if (auto e = context()) return e;
    if (card_) disconnect();
    if (wait_ms > 0)
        if (auto e = wait_for_card(reader, wait_ms)) return e;
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    const LONG rc = lib().connect(context_, reader.c_str(), SCARD_SHARE_SHARED,
                                  SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol);
    if (rc != SCARD_S_SUCCESS) return failure("SCardConnect", rc);
    card_ = handle;
    protocol_ = protocol;
    return read_card(card);
}

PcscClient::Result PcscClient::read_card(PcscCard& card) {
    BYTE atr[MAX_ATR_SIZE];
    DWORD atr_len = sizeof atr, state = 0, protocol = 0;
    char name[MAX_READERNAME];
    DWORD name_len = sizeof name;
    const LONG rc = lib().status(card_, name, &name_len, &state, &protocol, atr, &atr_len);
    if (rc != SCARD_S_SUCCESS) return failure("SCardStatus", rc);
    card = PcscCard{protocol_, Bytes(atr, atr + std::min<DWORD>(atr_len, sizeof atr))};
    return std::nullopt;
}

PcscClient::Result PcscClient::reset(PcscCard& card) {
    if (!card_) return failure("SCardReconnect", SCARD_E_INVALID_HANDLE);
    DWORD protocol = 0;
    const LONG rc =
        lib().reconnect(card_, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                        SCARD_RESET_CARD, &protocol);
    if (rc != SCARD_S_SUCCESS) return failure("SCardReconnect", rc);
    protocol_ = protocol;
    return read_card(card);
}

PcscClient::Result PcscClient::transmit(const Bytes& apdu, Bytes& response) {
    response.clear();
    if (!card_) return failure("SCardTransmit", SCARD_E_INVALID_HANDLE);
    const SCARD_IO_REQUEST pci{protocol_, sizeof(SCARD_IO_REQUEST)};
    Bytes buf(MAX_BUFFER_SIZE_EXTENDED);
    DWORD len = static_cast<DWORD>(buf.size());
    const LONG rc = lib().transmit(card_, &pci, apdu.data(), static_cast<DWORD>(apdu.size()),
                                   nullptr, buf.data(), &len);
    if (rc != SCARD_S_SUCCESS) return failure("SCardTransmit", rc);
    buf.resize(std::min<std::size_t>(len, buf.size()));
    response = std::move(buf);
    return std::nullopt;
}

PcscClient::Result PcscClient::disconnect() {
    if (!card_) return std::nullopt;
    const SCARDHANDLE handle = card_;
    card_ = 0;
    const LONG rc = lib().disconnect(handle, SCARD_LEAVE_CARD);
    // A card that went away meanwhile has no session left to close.
    if (rc != SCARD_S_SUCCESS && rc != SCARD_W_REMOVED_CARD && rc != SCARD_E_INVALID_HANDLE)
        return failure("SCardDisconnect", rc);
    return std::nullopt;
}

}  // namespace vemo::tools
