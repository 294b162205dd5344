// The unit's ISO 15693 commands ("H"), carried out on the tag in the field.
#include "rf_commands.h"

namespace vemo::sim {
namespace {

using Error = Iso15693Tag::Error;

constexpr std::uint8_t kSelectFlag = 0x10, kAddressFlag = 0x20, kOptionFlag = 0x40;
// The unit's own codes for requests it cannot carry out.
constexpr std::uint8_t kNotSupportedByUnit = 0x90, kBadFormat = 0x91, kOptionByUnit = 0x92;
constexpr std::uint8_t kNoAnswer = unit_error::kCannotExecute;

Reply card_error(Error e) {
    return Reply{'N', {0x01, e}, 0};
}

// Reads (or reports the security status of) `count` blocks from `start`, one block at a time.
// The tag's error on the first block is the answer; a later one ends the run, and the reply
// tells how many blocks were done.
template <class PerBlock>
Reply block_run(std::size_t start, std::size_t count, PerBlock per_block) {
    Bytes out;
    std::size_t done = 0;
    for (; done < count; ++done) {
        const Error e = per_block(start + done, out);
        if (e == Error::kOk) continue;
        if (done == 0) return card_error(e);
        break;
    }
    out.push_back(static_cast<std::uint8_t>(done));
    return Reply::ok(std::move(out));
}

}  // namespace

Reply iso15693_command(Iso15693Tag& tag, const Command& c) {
    const Bytes& d = c.data;
    if (c.pm == '0') {
        // Inventory: the tag in the field answers with its UID.
        if (!d.empty()) return Reply::fail(kBadFormat);
        return Reply::ok(Bytes(tag.uid().begin(), tag.uid().end()));
    }
    if (d.empty()) return Reply::fail(kBadFormat);
    const std::uint8_t flags = d[0];
    const bool addressed = flags & kAddressFlag;
    // The option flag means something for reads (each block's security status comes with it)
    // and for writes and locks (the tag answers once the reader's end of frame follows, which
    // gives the same answer here).  Select, system information and security status have none.
    const bool option = flags & kOptionFlag;
    if (option && (c.pm == '3' || c.pm == '4' || c.pm == '5')) return Reply::fail(kOptionByUnit);
    if (addressed && (flags & kSelectFlag)) return Reply::fail(kBadFormat);
    const std::size_t at = addressed ? 9 : 1;
    if (d.size() < at) return Reply::fail(kBadFormat);
    const bool uid_matches =
        !addressed || std::equal(tag.uid().begin(), tag.uid().end(), d.begin() + 1);
    if (c.pm == '3') {
        // Select is always addressed; a select for another UID deselects this tag.
        if (!addressed || d.size() != at) return Reply::fail(kBadFormat);
        tag.select(uid_matches);
        return uid_matches ? Reply::ok() : Reply::fail(kNoAnswer);
    }
    // A request for another UID, or for the selected tag when this one is not, goes unanswered.
    if (!uid_matches || ((flags & kSelectFlag) && !tag.selected())) return Reply::fail(kNoAnswer);
    const Bytes p(d.begin() + static_cast<long>(at), d.end());
    auto simple = [](Error e) { return e == Error::kOk ? Reply::ok() : card_error(e); };
    switch (c.pm) {
        case '1':
            if (p.size() != 2 || p[1] == 0) return Reply::fail(kBadFormat);
            return block_run(p[0], p[1], [&](std::size_t n, Bytes& out) {
                Iso15693Tag::Block b{};
                std::uint8_t status = 0;
                Error e = tag.read_block(n, b);
                if (e == Error::kOk && option) e = tag.security_status(n, status);
                if (e != Error::kOk) return e;
                if (option) out.push_back(status);
                out.insert(out.end(), b.begin(), b.end());
                return e;
            });
        case '2': {
            if (p.size() < 2 || p[1] == 0 || p.size() != 2u + 4u * p[1])
                return Reply::fail(kBadFormat);
            std::size_t done = 0;
            for (; done < p[1]; ++done) {
                const Iso15693Tag::Block b{p[2 + 4 * done], p[3 + 4 * done], p[4 + 4 * done],
                                           p[5 + 4 * done]};
                const Error e = tag.write_block(p[0] + done, b);
                if (e == Error::kOk) continue;
                if (done == 0) return card_error(e);
                break;
            }
            return Reply::ok({static_cast<std::uint8_t>(done)});
        }
        case '4': {
            if (!p.empty()) return Reply::fail(kBadFormat);
            const auto info = tag.system_information();
            return Reply::ok(Bytes(info.begin(), info.end()));
        }
        case '5':
            if (p.size() != 2 || p[1] == 0) return Reply::fail(kBadFormat);
            return block_run(p[0], p[1], [&](std::size_t n, Bytes& out) {
                std::uint8_t status = 0;
                const Error e = tag.security_status(n, status);
                if (e == Error::kOk) out.push_back(status);
                return e;
            });
        case '6':
            if (p.size() != 1) return Reply::fail(kBadFormat);
            return simple(tag.write_dsfid(p[0]));
        case '7':
            if (p.size() != 1) return Reply::fail(kBadFormat);
            return simple(tag.write_afi(p[0]));
        case ':':
            if (p.size() != 1) return Reply::fail(kBadFormat);
            return simple(tag.lock_block(p[0]));
        case ';':
            if (!p.empty()) return Reply::fail(kBadFormat);
            return simple(tag.lock_afi());
        case '<':
            if (!p.empty()) return Reply::fail(kBadFormat);
            return simple(tag.lock_dsfid());
    }
    return Reply::fail(kNotSupportedByUnit);
}

}  // namespace vemo::sim
