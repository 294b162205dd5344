// The PC/SC commands: the unit's PC/SC interface (open, close), and the host's PC/SC readers
// through pcsc-lite (list, atr, apdu), which need no port.
#include <cstdio>
#include <iostream>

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

int failed(const tools::PcscError& e) {
    std::cerr << "vemo: pcsc: " << tools::describe(e) << "\n";
    return 1;
}

// A reader by its number in the list or by its name.
std::optional<std::string> find_reader(tools::PcscClient& client, const std::string& word,
                                       int& status) {
    std::vector<std::string> readers;
    if (auto e = client.list_readers(readers)) {
        status = failed(*e);
        return std::nullopt;
    }
    for (const auto& r : readers)
        if (r == word) return r;
    if (const auto n = parse_number(word); n && *n >= 0 && std::size_t(*n) < readers.size())
        return readers[std::size_t(*n)];
    std::cerr << "vemo: pcsc: no reader '" << word << "' ("
              << (readers.empty() ? "pcscd has none" : "try: vemo pcsc list") << ")\n";
    status = 1;
    return std::nullopt;
}

void print_card(const tools::PcscCard& card) {
    std::printf("protocol %s\nATR (%zu bytes): %s\n",
                texts::pcsc_protocol_text(card.protocol).c_str(), card.atr.size(),
                hex(card.atr.data(), card.atr.size()).c_str());
}

int list() {
    tools::PcscClient client;
    std::vector<std::string> readers;
    if (auto e = client.list_readers(readers)) return failed(*e);
    if (readers.empty()) {
        std::cerr << "vemo: pcsc: "
                  << texts::pcsc_hint_text(texts::PcscHint::NoReader, texts::Lang::English) << "\n";
        return 1;
    }
    for (std::size_t i = 0; i < readers.size(); ++i)
        std::printf("%zu: %s\n", i, readers[i].c_str());
    return 0;
}

int session(const Args& a, bool with_apdus) {
    tools::PcscClient client;
    int status = 0;
    const auto reader = find_reader(client, a[1], status);
    if (!reader) return status;
    tools::PcscCard card;
    if (auto e = client.connect(*reader, card, kCardWaitMs)) return failed(*e);
    print_card(card);
    if (!with_apdus) return 0;
    for (std::size_t i = 2; i < a.size(); ++i) {
        const auto apdu = hex_bytes(a[i]);
        std::vector<std::uint8_t> response;
        if (auto e = client.transmit(apdu, response)) return failed(*e);
        const std::size_t n = response.size();
        std::printf("> %s\nresponse (%zu bytes): %s\n", hex(apdu.data(), apdu.size()).c_str(), n,
                    hex(response.data(), n).c_str());
        if (n >= 2)
            std::printf("SW %02X %02X%s\n", response[n - 2], response[n - 1],
                        response[n - 2] == 0x90 && response[n - 1] == 0 ? "" : "  (not 90 00)");
    }
    if (auto e = client.disconnect()) return failed(*e);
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
        return list();
    }
    if (sub == "atr" && a.size() == 2) {
        c.checked();
        return session(a, false);
    }
    if (sub == "apdu" && a.size() >= 3) {
        // Every word checked before anything is sent.  Through the virtual unit's reader a
        // message of one byte is a control code, not a command: none shorter than its header.
        for (std::size_t i = 2; i < a.size(); ++i)
            if (const std::size_t n = hex_bytes(a[i]).size(); n < kApduHeader)
                throw UsageError{"an APDU has at least " + std::to_string(kApduHeader) +
                                 " bytes (CLA INS P1 P2), '" + a[i] + "' has " + std::to_string(n)};
        c.checked();
        return session(a, true);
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
