// The PC/SC commands: the unit's PC/SC interface (open, close), and the host's PC/SC readers
// through pcsc-lite (list, atr, apdu), which need no port.
#include <cstdio>

#include "cli.h"
#include "connection/pcsc_client.h"

namespace vemo::cli {
namespace {

// How long `atr` and `apdu` wait for a card to come into the reader (the unit's PC/SC side
// takes a moment to appear after its interface opens).
constexpr int kCardWaitMs = 3000;
// CLA INS P1 P2.
constexpr std::size_t kApduHeader = 4;

bool host_words(const Args& a) {
    return !a.empty() && (a[0] == "list" || a[0] == "atr" || a[0] == "apdu");
}

// A call to pcsc-lite that failed: its PC/SC code is the command's result (a call that did not
// return has none).
int failed(Context& c, const tools::PcscError& e) {
    if (e.code != 0) c.result(e.code, [&](texts::Lang l) { return tools::describe(e, l); });
    c.error("pcsc: " + tools::describe(e));
    return 1;
}

// A reader by its number in the list or by its name.
std::optional<std::string> find_reader(Context& c, tools::PcscClient& client,
                                       const std::string& word, int& status) {
    std::vector<std::string> readers;
    if (auto e = client.list_readers(readers)) {
        status = failed(c, *e);
        return std::nullopt;
    }
    c.result(0);
    for (const auto& r : readers)
        if (r == word) return r;
    if (const auto n = parse_number(word); n && *n >= 0 && std::size_t(*n) < readers.size())
        return readers[std::size_t(*n)];
    c.error("pcsc: no reader '" + word + "' (" +
            (readers.empty() ? "pcscd has none" : "try: vemo pcsc list") + ")");
    status = 1;
    return std::nullopt;
}

void show_card(Context& c, const std::string& reader, const tools::PcscCard& card) {
    const std::string protocol = texts::pcsc_protocol_text(card.protocol);
    c.printf("protocol %s\nATR (%zu bytes): %s\n", protocol.c_str(), card.atr.size(),
             hex(card.atr.data(), card.atr.size()).c_str());
    c.field("reader", reader);
    c.field("protocol", protocol);
    c.field("atr", hex(card.atr.data(), card.atr.size(), ""));
}

int list(Context& c) {
    tools::PcscClient client;
    std::vector<std::string> readers;
    if (auto e = client.list_readers(readers)) return failed(c, *e);
    c.result(0);
    Value::List names;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        c.printf("%zu: %s\n", i, readers[i].c_str());
        names.push_back(readers[i]);
    }
    c.field("readers", names);
    if (readers.empty()) {
        c.error(std::string("pcsc: ") +
                texts::pcsc_hint_text(texts::PcscHint::NoReader, texts::Lang::English));
        return 1;
    }
    return 0;
}

int session(Context& c, const Args& a, bool with_apdus) {
    tools::PcscClient client;
    int status = 0;
    const auto reader = find_reader(c, client, a[1], status);
    if (!reader) return status;
    tools::PcscCard card;
    if (auto e = client.connect(*reader, card, kCardWaitMs)) return failed(c, *e);
    show_card(c, *reader, card);
    if (!with_apdus) return 0;
    Value::List exchanges;
    for (std::size_t i = 2; i < a.size(); ++i) {
        const auto apdu = hex_bytes(a[i]);
        std::vector<std::uint8_t> response;
        if (auto e = client.transmit(apdu, response)) return failed(c, *e);
        const std::size_t n = response.size();
        c.printf("> %s\nresponse (%zu bytes): %s\n", hex(apdu.data(), apdu.size()).c_str(), n,
                 hex(response.data(), n).c_str());
        if (n >= 2)
            c.printf("SW %02X %02X%s\n", response[n - 2], response[n - 1],
                     response[n - 2] == 0x90 && response[n - 1] == 0 ? "" : "  (not 90 00)");
        exchanges.push_back(exchange_fields(apdu, response.data(), n));
        c.field("exchanges", exchanges);
    }
    if (auto e = client.disconnect()) return failed(c, *e);
    return 0;
}

int pcsc(Context& c, const Args& a) {
    const std::string sub = a.empty() ? "" : a[0];
    if ((sub == "open" || sub == "close") && a.size() == 1) {
        const unsigned char control = sub == "open" ? '0' : '1';
        return c.step(
            "PC/SC interface",
            [&](char* r) { return Vemo_PCSCControl(c.handle, c.use_addr, c.mac_addr, control, r); },
            std::string("pcsc: the unit's PC/SC interface is ") +
                (control == '0' ? "open" : "closed"));
    }
    if (sub == "list" && a.size() == 1) {
        c.checked();
        return list(c);
    }
    if (sub == "atr" && a.size() == 2) {
        c.checked();
        return session(c, a, false);
    }
    if (sub == "apdu" && a.size() >= 3) {
        // Every word checked before anything is sent.  Through the virtual unit's reader a
        // message of one byte is a control code, not a command: none shorter than its header.
        for (std::size_t i = 2; i < a.size(); ++i)
            if (const std::size_t n = hex_bytes(a[i]).size(); n < kApduHeader)
                throw UsageError{"an APDU has at least " + std::to_string(kApduHeader) +
                                 " bytes (CLA INS P1 P2), '" + a[i] + "' has " + std::to_string(n)};
        c.checked();
        return session(c, a, true);
    }
    throw UsageError{
        "usage: pcsc open|close | pcsc list | pcsc atr READER | pcsc apdu READER HEX..."};
}

CommandRegistrar registrar({
    {"pcsc", "open|close | list | atr READER | apdu READER HEX...",
     "hand the contact station to the host's PC/SC driver or take it back; the host's PC/SC "
     "readers (READER: its number in the list or its name; each HEX one APDU)",
     pcsc, host_words},
});

}  // namespace
}  // namespace vemo::cli
