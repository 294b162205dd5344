// The virtual unit's PC/SC side on the wire, against a stand-in for vpcd listening in the test:
// the card connects while the interface is open, answers get-ATR and APDUs in vpcd's framing,
// and leaves (the connection ends) when the interface closes or the card cannot answer.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "card_test_helpers.h"

namespace vemo::test {
namespace {

class FakeVpcd {
  public:
    FakeVpcd() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listener_, 1), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~FakeVpcd() {
        if (card_ >= 0) close(card_);
        close(listener_);
    }
    // Waits for the card to connect.
    bool accept_card(int ms = 3000) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        card_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return card_ >= 0;
    }
    void send_raw(const Bytes& b) {
        ASSERT_EQ(write(card_, b.data(), b.size()), ssize_t(b.size()));
    }
    void send_message(const Bytes& body) {
        Bytes m{std::uint8_t(body.size() >> 8), std::uint8_t(body.size())};
        m.insert(m.end(), body.begin(), body.end());
        send_raw(m);
    }
    // What the card sent within `ms` (empty at the end of the connection or after the time).
    Bytes receive(std::size_t n, int ms = 2000) {
        Bytes out(n);
        std::size_t got = 0;
        while (got < n) {
            pollfd p{card_, POLLIN, 0};
            if (poll(&p, 1, ms) != 1) break;
            const ssize_t r = read(card_, out.data() + got, n - got);
            if (r <= 0) break;
            got += std::size_t(r);
        }
        out.resize(got);
        return out;
    }
    Bytes receive_message() {
        const Bytes head = receive(2);
        if (head.size() != 2) return {};
        return receive(std::size_t{head[0]} << 8 | head[1]);
    }
    // True when the card closed the connection within `ms`.
    bool closed(int ms = 3000) {
        pollfd p{card_, POLLIN, 0};
        std::uint8_t b;
        return poll(&p, 1, ms) == 1 && read(card_, &b, 1) == 0;
    }

    unsigned port = 0;

  private:
    int listener_ = -1;
    int card_ = -1;
};

class VpcdLinkTest : public CardTest {
  protected:
    void SetUp() override {
        CardTest::SetUp();
        control("vpcd 127.0.0.1:" + std::to_string(vpcd.port));
    }
    int interface(unsigned char c) { return Vemo_PCSCControl(handle, 0, 0, c, record_buffer()); }
    FakeVpcd vpcd;
};

TEST_F(VpcdLinkTest, TheOpenInterfacesCardAnswersInVpcdsFraming) {
    feed('2', "bank-debit");
    ASSERT_EQ(interface('0'), 0);
    ASSERT_TRUE(vpcd.accept_card());
    vpcd.send_message({0x04});
    EXPECT_EQ(vpcd.receive_message(), hex("3B 69 00 00 80 57 56 45 4D 4F 44 42 01"));
    vpcd.send_message({0x01});  // power on: no answer
    // Commands shorter than CLA INS P1 P2 (one byte that is no control code, two, three) get
    // "wrong length" and the card stays in the reader.
    for (const Bytes& short_command : {hex("84"), hex("07"), hex("00 84"), hex("00 84 00")}) {
        vpcd.send_message(short_command);
        EXPECT_EQ(vpcd.receive_message(), hex("67 00")) << short_command.size() << " bytes";
    }
    // An APDU in two pieces: the card waits for the rest.
    vpcd.send_raw(hex("00 05 00 84"));
    vpcd.send_raw(hex("00 00 08"));
    const Bytes r = vpcd.receive_message();
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(Bytes(r.end() - 2, r.end()), hex("90 00"));
    vpcd.send_message({0x00});  // power off: APDUs find no active card, and the card leaves
    vpcd.send_message(hex("00 84 00 00 08"));
    EXPECT_TRUE(vpcd.closed());
    EXPECT_TRUE(state()["contact_station"]["pcsc_open"].get<bool>());
}

TEST_F(VpcdLinkTest, ClosingTheInterfaceEndsTheConnectionAndNoCardIsNeverOffered) {
    feed('2', "bank-debit");
    ASSERT_EQ(interface('0'), 0);
    ASSERT_TRUE(vpcd.accept_card());
    ASSERT_EQ(interface('1'), 0);
    EXPECT_TRUE(vpcd.closed());
    // Without a CPU card at the station nothing connects.
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '3', record_buffer()), 0);
    control("take");
    ASSERT_EQ(interface('0'), 0);
    EXPECT_FALSE(vpcd.accept_card(300));
    EXPECT_EQ(state()["contact_station"]["vpcd"]["card"], "none");
}

}  // namespace
}  // namespace vemo::test
