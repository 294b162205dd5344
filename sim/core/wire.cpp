#include "wire.h"

namespace vemo::sim {

std::uint8_t xor_of(const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t x = 0;
    while (n--)
        x ^= *bytes++;
    return x;
}

Bytes encode_reply(std::optional<std::uint8_t> address, std::uint8_t status, std::uint8_t cm,
                   std::uint8_t pm, const Bytes& data) {
    const std::size_t text = 3 + data.size();
    Bytes out{control_char::STX};
    if (address) out.push_back(*address);
    out.push_back(static_cast<std::uint8_t>(text >> 8));
    out.push_back(static_cast<std::uint8_t>(text));
    out.push_back(status);
    out.push_back(cm);
    out.push_back(pm);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(control_char::ETX);
    out.push_back(xor_of(out.data(), out.size()));
    return out;
}

HostReader::Event HostReader::feed(std::uint8_t b, Clock::time_point now) {
    if (state_ != State::Idle && now - last_byte_ > kInterByteGap) state_ = State::Idle;
    last_byte_ = now;
    switch (state_) {
        case State::Idle:
            if (b == control_char::STX) {
                frame_ = CommandFrame{};
                frame_.raw.push_back(b);
                state_ = addressed_ ? State::Addr : State::LenHigh;
                return Event::None;
            }
            if (b == control_char::EOT || b == control_char::ENQ) {
                const Event e = b == control_char::EOT ? Event::Eot : Event::Enq;
                handshake_address_.reset();
                if (!addressed_) return e;
                pending_handshake_ = e;
                state_ = State::HandshakeAddr;
                return Event::None;
            }
            return Event::Noise;
        case State::HandshakeAddr:
            state_ = State::Idle;
            handshake_address_ = b;
            return pending_handshake_;
        case State::Addr:
            frame_.raw.push_back(b);
            frame_.address = b;
            state_ = State::LenHigh;
            return Event::None;
        case State::LenHigh:
            frame_.raw.push_back(b);
            len_ = std::size_t{b} << 8;
            state_ = State::LenLow;
            return Event::None;
        case State::LenLow:
            frame_.raw.push_back(b);
            len_ |= b;
            if (len_ < 2 || len_ > kLargestText) {
                state_ = State::Idle;
                return Event::Noise;
            }
            state_ = State::Text;
            return Event::None;
        case State::Text: {
            frame_.raw.push_back(b);
            const std::size_t at = frame_.raw.size() - (addressed_ ? 5 : 4);
            if (at == 0)
                frame_.cm = b;
            else if (at == 1)
                frame_.pm = b;
            else
                frame_.data.push_back(b);
            if (at + 1 == len_) state_ = State::Etx;
            return Event::None;
        }
        case State::Etx:
            frame_.raw.push_back(b);
            state_ = State::Bcc;
            return Event::None;
        case State::Bcc:
            frame_.raw.push_back(b);
            frame_.bcc_ok = xor_of(frame_.raw.data(), frame_.raw.size() - 1) == b;
            state_ = State::Idle;
            return Event::Frame;
    }
    return Event::Noise;
}

}  // namespace vemo::sim
