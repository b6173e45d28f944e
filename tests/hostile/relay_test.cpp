// The lossy relay: its decisions replay from a seed, its options parse as
// documented, and on sockets it forwards, loses, duplicates and reorders.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/loopback.h"
#include "tools/relay/udp_relay.h"

using namespace veltra::relay;

namespace {

// Two deciders built from the same faults are asked for fates in the same order each round, so
// equal seeds must give equal fates at every step. The checks also confirm that a rate set for one
// direction never touches the other: the to-unit side never duplicates and the from-unit side
// never drops.
TEST(RelayFates, SameSeedSameFatesAndRatesRoughlyHold) {
  RelayFaults faults;
  faults.to_unit.drop = 0.2;
  faults.from_unit.duplicate = 0.3;
  faults.seed = 77;
  FateDecider a(faults), b(faults);
  int dropped = 0, duplicated = 0;
  constexpr int kRounds = 2000;
  for (int i = 0; i < kRounds; ++i) {
    const Fate to = a.decide(Direction::ToUnit), back = a.decide(Direction::FromUnit);
    const Fate to2 = b.decide(Direction::ToUnit), back2 = b.decide(Direction::FromUnit);
    ASSERT_EQ(to.dropped, to2.dropped) << i;
    ASSERT_EQ(back.duplicated, back2.duplicated) << i;
    EXPECT_FALSE(back.dropped);
    EXPECT_FALSE(to.duplicated);
    dropped += to.dropped;
    duplicated += back.duplicated;
  }
  // With 2000 rounds, a drop rate of 0.2 expects 400 drops and accepts 300 to 500. A duplicate
  // rate of 0.3 expects 600 and accepts 500 to 700.
  EXPECT_NEAR(dropped, kRounds * 0.2, kRounds * 0.05);
  EXPECT_NEAR(duplicated, kRounds * 0.3, kRounds * 0.05);
}

// to_drop and from_drop are the rates each direction should hold after a successful parse. A bare
// name sets both directions, and a -to-unit or -from-unit suffix sets only one. The rejected cases
// are out-of-range values, trailing text, an unknown suffix and a delay range whose minimum
// exceeds its maximum.
TEST(RelayOptions, DirectionSuffixesRangesAndBadValues) {
  struct Case {
    std::string name, value;
    bool ok;
    double to_drop, from_drop;
  };
  const std::vector<Case> cases{
      {"--drop", "0.05", true, 0.05, 0.05},      {"--drop-to-unit", "0.2", true, 0.2, 0.0},
      {"--drop-from-unit", "1", true, 0.0, 1.0}, {"--drop", "1.5", false, 0, 0},
      {"--drop", "-0.1", false, 0, 0},           {"--drop", "0.1x", false, 0, 0},
      {"--drop-sideways", "0.1", false, 0, 0},   {"--delay-ms", "30-10", false, 0, 0},
  };
  for (const Case& c : cases) {
    RelayFaults f;
    const auto parsed = parse_fault_option(c.name, c.value, f);
    // The parse error is printed only when parsing fails, since only then does the result hold
    // one.
    EXPECT_EQ(parsed.has_value(), c.ok) << c.name << " " << c.value << ": " << (parsed ? "" : parsed.error());
    if (c.ok) {
      EXPECT_DOUBLE_EQ(f.to_unit.drop, c.to_drop) << c.name;
      EXPECT_DOUBLE_EQ(f.from_unit.drop, c.from_drop) << c.name;
    }
  }
  // A bare delay range applies to both directions. Reading the minimum from the to-unit side and
  // the maximum from the from-unit side checks both halves of the range and both directions at
  // once.
  RelayFaults f;
  EXPECT_TRUE(parse_fault_option("--delay-ms", "5-40", f));
  EXPECT_EQ(f.to_unit.delay_min_ms, 5);
  EXPECT_EQ(f.from_unit.delay_max_ms, 40);
}

// A plain socket on one loopback address, standing for a client or a unit.
class Peer {
 public:
  // Port 0 leaves the choice of port to the system. The bind result is kept so a test can assert
  // on it before sending.
  Peer(const char* address, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address, &sa.sin_addr);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  ~Peer() { ::close(fd_); }
  bool bound() const { return bound_; }
  void sendTo(const char* address, std::uint16_t port, const std::string& text) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address, &sa.sin_addr);
    ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  // Datagrams until none comes for quietMs; also their senders.
  std::vector<std::string> drain(int quietMs, std::vector<sockaddr_in>* senders = nullptr) {
    std::vector<std::string> out;
    // Stops when no datagram arrives within quietMs, when a receive fails, or after 1000
    // datagrams. A datagram longer than the 2048-byte buffer is cut to it.
    for (int i = 0; i < 1000; ++i) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, quietMs) <= 0) break;
      char buffer[2048];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) break;
      out.emplace_back(buffer, static_cast<std::size_t>(n));
      // senders stays parallel to out, so the same index gives a datagram and its sender.
      if (senders) senders->push_back(from);
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// A unit that echoes every datagram back to its sender.
void echo(Peer& unit, const char* relayAddress, int quietMs) {
  // Each datagram is returned to the address and port it came from, which is the relay, so the
  // echoes travel back through the relay's from-unit path.
  std::vector<sockaddr_in> senders;
  const auto got = unit.drain(quietMs, &senders);
  for (std::size_t i = 0; i < got.size(); ++i) {
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &senders[i].sin_addr, text, sizeof text);
    EXPECT_STREQ(text, relayAddress);  // the unit sees only the relay
    unit.sendTo(text, ntohs(senders[i].sin_port), got[i]);
  }
}

// The relay listens on the unit's port, while the client takes any port.
TEST(UdpRelayOnLoopback, ForwardsBothWaysAndAnswersFromTheUnitsAddress) {
  const veltra::tests::Block net = veltra::tests::fresh_block();
  RelayConfig config;
  config.listen_address = net.at(1);
  config.unit_address = net.at(2);
  config.listen_port = config.unit_port = 33334;
  UdpRelay relay(config);
  const auto started = relay.start();
  ASSERT_TRUE(started) << started.error();
  Peer unit(net.at(2).c_str(), 33334), client(net.at(3).c_str(), 0);
  ASSERT_TRUE(unit.bound() && client.bound());

  client.sendTo(net.at(1).c_str(), 33334, "one");
  client.sendTo(net.at(1).c_str(), 33334, "two");
  // The unit drains until 200 ms pass quietly, so both datagrams must arrive before any echo is
  // sent.
  echo(unit, net.at(1).c_str(), 200);
  std::vector<sockaddr_in> senders;
  EXPECT_EQ(client.drain(200, &senders), (std::vector<std::string>{"one", "two"}));
  // Every answer must come from the relay's address and port, so the client only ever sees the
  // relay.
  for (const auto& s : senders) {
    EXPECT_EQ(s.sin_addr.s_addr, inet_addr(net.at(1).c_str()));
    EXPECT_EQ(ntohs(s.sin_port), 33334);
  }
  EXPECT_EQ(relay.stats().to_unit.sent, 2u);
  EXPECT_EQ(relay.stats().from_unit.sent, 2u);
}

TEST(UdpRelayOnLoopback, LosesDuplicatesAndReordersAsTold) {
  struct Case {
    const char* what;
    LinkFaults to_unit;
    std::vector<std::string> expected;
    bool ordered;  // a copy may go before or after the next datagram
  };
  LinkFaults drop, dup, reorder;
  drop.drop = 1.0;
  dup.duplicate = 1.0;
  reorder.reorder = 1.0;
  reorder.hold_max_ms = 100;
  const std::vector<Case> cases{
      {"all lost", drop, {}, true},
      {"all doubled", dup, {"a", "a", "b", "b"}, false},
      // Each held datagram goes after the next; the second finds the hold
      // slot taken and goes at once, the first following it.
      {"held back", reorder, {"b", "a"}, true},
  };
  // Each case takes a fresh pair of addresses, .10 and .11, then .12 and .13, and so on. The
  // client stays on .9.
  const veltra::tests::Block net = veltra::tests::fresh_block();
  int n = 10;
  for (const Case& c : cases) {
    RelayConfig config;
    const std::string front = net.at(n), back = net.at(n + 1);
    n += 2;
    config.listen_address = front;
    config.unit_address = back;
    config.faults.to_unit = c.to_unit;
    UdpRelay relay(config);
    ASSERT_TRUE(relay.start()) << c.what;
    Peer unit(back.c_str(), 33334), client(net.at(9).c_str(), 0);
    client.sendTo(front.c_str(), 33334, "a");
    client.sendTo(front.c_str(), 33334, "b");
    // The 300 ms quiet period is longer than the 100 ms hold, so a held datagram still arrives
    // within the drain.
    auto got = unit.drain(300);
    // Sorting lets the duplicate case match {"a", "a", "b", "b"} whatever order the copies arrived
    // in.
    if (!c.ordered) std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

}  // namespace
