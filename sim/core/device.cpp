#include "device.h"

namespace vemo::sim {

void Capture::add_bytes(const std::uint8_t* bytes, std::size_t n) {
    if (n >= kBytes) {
        bytes_.assign(bytes + (n - kBytes), bytes + n);
        return;
    }
    bytes_.insert(bytes_.end(), bytes, bytes + n);
    if (bytes_.size() > kBytes)
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(bytes_.size() - kBytes));
}

void Capture::add_frame(Bytes frame) {
    frames_.push_back(std::move(frame));
    if (frames_.size() > kFrames) frames_.pop_front();
}

void Capture::clear() {
    bytes_.clear();
    frames_.clear();
}

DeviceSide::DeviceSide(Unit& unit, FaultQueue& faults, Line& line)
    : unit_(unit), faults_(faults), line_(line) {
    address_changed();
}

void DeviceSide::address_changed() {
    reader_.set_addressed(unit_.config.address.has_value());
    pending_.reset();
    late_.reset();
}

std::optional<std::uint8_t> DeviceSide::own_address() const {
    if (!unit_.config.address) return std::nullopt;
    return static_cast<std::uint8_t>('0' + *unit_.config.address);
}

Bytes DeviceSide::handshake(std::uint8_t first) const {
    Bytes b{first};
    if (auto a = own_address()) b.push_back(*a);
    return b;
}

void DeviceSide::send(const Bytes& bytes) {
    line_.write(bytes, pacing_ ? unit_.config.baud : 0);
}

void DeviceSide::settle_input() {
    if (pacing_) sleep_until(input_done_);
}

void DeviceSide::on_bytes(const std::uint8_t* bytes, std::size_t n, Clock::time_point now) {
    capture.add_bytes(bytes, n);
    // The host's transmitter, as a real line: its bytes arrive one character time apart.
    if (now > input_done_) input_done_ = now;
    input_done_ += char_time(unit_.config.baud) * static_cast<long>(n);
    if (late_) {
        // A busy unit's input buffer: what does not fit is lost, as on a real line.
        constexpr std::size_t kHeldMax = 4096;
        if (late_->held.empty()) late_->held_at = now;
        const std::size_t room = kHeldMax - std::min(kHeldMax, late_->held.size());
        late_->held.insert(late_->held.end(), bytes, bytes + std::min(n, room));
        return;
    }
    take_in(bytes, n, now);
}

std::optional<Clock::time_point> DeviceSide::due() const {
    if (!late_) return std::nullopt;
    return late_->due;
}

void DeviceSide::on_time(Clock::time_point now) {
    if (!late_ || now < late_->due) return;
    Late late = std::move(*late_);
    late_.reset();
    send_reply(late.bytes, late.switch_baud);
    if (!late.held.empty()) take_in(late.held.data(), late.held.size(), late.held_at);
}

void DeviceSide::take_in(const std::uint8_t* bytes, std::size_t n, Clock::time_point now) {
    // At another speed than ours the bytes are garbage to the unit.
    const unsigned host = line_.host_baud();
    if (host != 0 && host != unit_.config.baud) {
        reader_.reset();
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        switch (reader_.feed(bytes[i], now)) {
            case HostReader::Event::Frame:
                capture.add_frame(reader_.frame().raw);
                on_frame(reader_.frame());
                break;
            case HostReader::Event::Enq:
                on_enq();
                break;
            case HostReader::Event::Eot:
                on_eot();
                break;
            case HostReader::Event::Noise:
            case HostReader::Event::None:
                break;
        }
    }
}

void DeviceSide::on_frame(const CommandFrame& f) {
    pending_.reset();
    if (f.address && f.address != own_address()) return;  // for another unit on the line
    settle_input();
    if (!f.bcc_ok) {
        send(handshake(control_char::NAK));
        return;
    }
    const std::optional<Fault> fault = faults_.take();
    if (fault && fault->kind == FaultKind::Silence) return;
    if (fault && fault->kind == FaultKind::BadHandshake) {
        send(handshake(static_cast<std::uint8_t>(fault->value)));
        return;
    }
    const Command cmd{f.cm, f.pm, f.data};
    // A unit told to refuse does not carry the command out.
    const Reply reply = fault && fault->kind == FaultKind::Negative
                            ? Reply::fail(static_cast<std::uint8_t>(fault->value))
                            : unit_.handle(cmd);
    pending_ =
        Pending{encode(cmd, reply, fault), reply.status == 'P' ? reply.switch_baud : 0, fault};
    send(handshake(control_char::ACK));
}

Bytes DeviceSide::encode(const Command& c, const Reply& r, const std::optional<Fault>& f) const {
    const FaultKind kind = f ? f->kind : FaultKind::Silence;
    const bool faulty = f.has_value();
    Bytes data = faulty && f->has_bytes ? f->bytes : r.data;
    const std::uint8_t status =
        faulty && kind == FaultKind::Status ? static_cast<std::uint8_t>(f->value) : r.status;
    if (faulty && kind == FaultKind::Oversize && f->value >= 3)
        data.resize(static_cast<std::size_t>(f->value - 3), 0x20);
    const std::uint8_t cm =
        faulty && kind == FaultKind::OtherCommand ? static_cast<std::uint8_t>(c.cm + 1) : c.cm;
    Bytes out = encode_reply(own_address(), status, cm, c.pm, data);
    if (!faulty) return out;
    switch (kind) {
        case FaultKind::BadStx:
            out[0] = static_cast<std::uint8_t>(f->value);
            break;
        case FaultKind::BadEtx:
            out[out.size() - 2] = static_cast<std::uint8_t>(f->value);
            out.back() = xor_of(out.data(), out.size() - 1);
            break;
        case FaultKind::BadBcc:
            out.back() ^= 0xFF;
            break;
        case FaultKind::ShortBody:
            out.pop_back();
            break;
        case FaultKind::StrayByte:
            out.push_back(static_cast<std::uint8_t>(f->value));
            break;
        default:
            break;
    }
    return out;
}

void DeviceSide::on_enq() {
    if (!pending_) return;
    if (own_address() && reader_.handshake_address() != own_address()) return;
    Pending p = std::move(*pending_);
    pending_.reset();
    settle_input();
    if (p.fault && p.fault->kind == FaultKind::NoReply) return;
    if (p.fault && p.fault->kind == FaultKind::LateReply) {
        late_ = Late{Clock::now() + std::chrono::milliseconds(p.fault->value),
                     std::move(p.bytes),
                     p.switch_baud,
                     {},
                     {}};
        return;
    }
    send_reply(p.bytes, p.switch_baud);
}

void DeviceSide::send_reply(const Bytes& bytes, unsigned switch_baud) {
    send(bytes);
    if (switch_baud) {
        unit_.config.baud = switch_baud;
        line_.set_device_baud(switch_baud);
    }
}

void DeviceSide::on_eot() {
    if (own_address() && reader_.handshake_address() != own_address()) return;
    pending_.reset();
    settle_input();
    const std::optional<Fault> fault = faults_.take();
    if (fault && fault->kind == FaultKind::Silence) return;
    send(handshake(control_char::EOT));
}

}  // namespace vemo::sim
