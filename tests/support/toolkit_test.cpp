// The tests' toolkit itself: loopback blocks no two holders share, within a
// process and across processes; waits that end on their condition or their
// deadline; units stopped and replaced at their address.
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <set>

#include "link/core/requests.h"
#include "tests/support/loopback.h"
#include "tests/support/loopback_claim.h"
#include "tests/support/plain_udp.h"
#include "tests/support/sim_units.h"
#include "tests/support/wait.h"

namespace veltra::tests {
namespace {

TEST(Loopback, NoBlockIsHandedOutTwiceAndSpansAreOneNetwork) {
  std::set<std::uint32_t> seen;
  for (const int count : {1, 4, 1, 16, 2}) {
    const auto blocks = fresh_blocks(count);
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(blocks[0].value(0) % (256u * static_cast<std::uint32_t>(count)), 0u) << blocks[0].at(0);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].value(0), blocks[0].value(0) + 256u * static_cast<std::uint32_t>(i));
      EXPECT_TRUE(seen.insert(blocks[i].value(0)).second) << blocks[i].at(0) << " handed out twice";
      EXPECT_GE(blocks[i].value(0), 0x7F800000u) << "outside the pool: " << blocks[i].at(0);
    }
  }
  std::set<std::string> addresses;
  for (int i = 0; i < 300; ++i) {
    const std::string a = fresh_address();
    EXPECT_TRUE(addresses.insert(a).second) << a;
    EXPECT_FALSE(a.ends_with(".0") || a.ends_with(".255")) << a;
  }
  EXPECT_EQ(fresh_block().cidr(26, 64).substr(0, 4), "127.");
  EXPECT_THROW(fresh_blocks(3), std::invalid_argument);
}

TEST(Loopback, AHeldBlockCannotBeClaimedAgain) {
  const Block mine = fresh_block();
  const LoopbackClaim again(mine.value(0));
  EXPECT_EQ(again.outcome(), LoopbackClaim::Outcome::Taken) << again.error();
  const std::string network = mine.prefix().substr(0, mine.prefix().size() - 1);
  EXPECT_THROW(hold_block(network, std::chrono::milliseconds(100)), std::runtime_error);
  // What a test binds on its addresses (UDP) neither takes nor blocks a claim.
  const test_support::PlainUdp unit(mine.at(0), kClaimPort);
  EXPECT_TRUE(unit.bound());
}

TEST(Wait, EndsOnItsConditionWithEventsHandledOrAtItsDeadline) {
  bool fired = false;
  QTimer::singleShot(30, [&] { fired = true; });
  EXPECT_TRUE(wait_until([&] { return fired; }, std::chrono::seconds(10)));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_until([] { return false; }, std::chrono::milliseconds(100)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

// A unit replaced at its address answers as the new one; a stopped one is
// gone, so another test unit may stand there.
TEST(SimUnits, AUnitIsReplacedOrStoppedAtItsAddress) {
  const Block net = fresh_block();
  SimUnits units;
  link::UnitSettings first = sim::default_settings();
  first.hostname = "first";
  units.start(net.at(1), first);
  EXPECT_THROW(units.start(net.at(1)), std::logic_error);

  sim::SimConfig second;
  second.address = net.at(1);
  second.settings.hostname = "second";
  units.replace(second);
  test_support::PlainUdp client(net.at(2), 0);
  ASSERT_TRUE(client.bound());
  const auto ask = [&](int waitMs) {
    client.sendTo(link::build_read_request(link::Code::HOSTNAME), {net.at(1), link::kUnitPort});
    std::uint8_t reply[64] = {};
    const auto n = client.receive(reply, waitMs);
    return n ? std::string(reinterpret_cast<const char*>(reply) + 3, *n > 4 ? *n - 4 : 0) : std::string("(silence)");
  };
  EXPECT_EQ(ask(5000), "second");
  units.stop(net.at(1));
  EXPECT_EQ(ask(300), "(silence)");  // long enough for an answer that would come
  EXPECT_THROW(units.at(net.at(1)), std::logic_error);
}

}  // namespace
}  // namespace veltra::tests
