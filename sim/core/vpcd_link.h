// The card side of the virtual reader driver vpcd (vsmartcard), through which the unit's PC/SC
// side reaches the host's pcsc-lite.  vpcd waits on a TCP port (35963 by default) for a virtual
// card; the card connects as a client, and its being connected is the card's presence in the
// reader.  Every message, both ways, is a two-byte length (high byte first) and that many bytes.
// vpcd sends either one control byte (0 power off, 1 power on, 2 reset: no answer; 4 get the
// ATR: the card answers with it) or a command APDU (the card answers with the response APDU),
// passed on as the host sent it: a command shorter than its header (one byte other than the
// control codes, two or three bytes) is answered 67 00 by the link, as a card would.
//
// The link runs a thread of its own: while the card is offered it keeps connecting (vpcd may be
// started later, or restarted) and answers what vpcd asks through a VpcdCard; withdrawing the
// card closes the connection, which takes the card out of the reader.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vemo::sim {

// What vpcd asks of the card; called on the link's thread.
class VpcdCard {
  public:
    using Bytes = std::vector<std::uint8_t>;
    virtual ~VpcdCard() = default;
    virtual void power_on() = 0;
    virtual void power_off() = 0;
    virtual void reset() = 0;
    virtual Bytes atr() = 0;
    // The response APDU.  Empty (for atr() too) when the card cannot answer: the link then ends
    // the connection, which takes the card out of the reader.
    virtual Bytes transmit(const Bytes& apdu) = 0;
};

class VpcdLink {
  public:
    static constexpr const char* kDefaultHost = "127.0.0.1";
    static constexpr unsigned kDefaultPort = 35963;

    explicit VpcdLink(VpcdCard& card);
    ~VpcdLink();
    VpcdLink(const VpcdLink&) = delete;
    VpcdLink& operator=(const VpcdLink&) = delete;

    // Where vpcd listens; a change takes effect at the next connection.
    void set_endpoint(const std::string& host, unsigned port);
    std::string endpoint() const;
    // Offers the card (connect, and reconnect whenever the connection ends) or withdraws it.
    // Never blocks on the network: the link's thread does that.
    void offer(bool on);
    bool offered() const { return offered_; }
    bool connected() const { return connected_; }

  private:
    void run();
    // One connection's life: connect, then answer until it ends or the card is withdrawn.
    void serve_once();
    int connect_to_vpcd();
    // Waits until `fd` is readable (or writable), the link is woken, or `timeout_ms` passes;
    // true when `fd` is ready.
    bool wait_for(int fd, bool write, int timeout_ms);
    bool read_exact(int fd, std::uint8_t* buf, std::size_t n, bool first);
    bool send_message(int fd, const VpcdCard::Bytes& body);
    // Does what one message from vpcd asks; false when the connection has to end.
    bool answer(int fd, const VpcdCard::Bytes& message);
    void wake();
    bool should_stop() const { return stopping_ || !offered_; }

    VpcdCard& card_;
    mutable std::mutex m_;
    std::string host_ = kDefaultHost;
    unsigned port_ = kDefaultPort;
    std::atomic<bool> offered_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> stopping_{false};
    std::condition_variable idle_;  // the thread waits here while the card is withdrawn
    int wake_pipe_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace vemo::sim
