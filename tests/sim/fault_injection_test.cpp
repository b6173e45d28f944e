/*
 * Checks the simulator's fault injector. Each call to apply takes an incoming datagram, a note of
 * its kind and block index, and the replies the unit would send, and returns a plan: the replies
 * that go out, each with a delay, and a record of the faults applied. The cases cover no faults,
 * the faults that silence a reply, delays per request code, wrong acknowledgements on chosen
 * blocks, seeded drops that restart with set_faults, and the separate loss of incoming datagrams
 * by rate.
 */
#include "sim/fault_injection.h"

#include <gtest/gtest.h>

#include "link/core/requests.h"
#include "sim/unit_protocol.h"
#include "upload_packets.h"

namespace veltra::sim {
namespace {

using link::Bytes;

// The request's code byte 0x67 is the code that the ignore and delay cases below name; the reply
// can be any datagram.
const Bytes kRead{0x7B, 0x67, 0x7D};
const Bytes kReply{0x7B, 0x03, 0x7D, 'a', 0x00};

// Only the kind and the block index vary in these tests, so the middle field stays empty.
DatagramNote note(DatagramKind kind, int block_index = 0) { return {kind, "", block_index}; }

TEST(FaultInjector, WithoutFaultsEveryReplyGoesOutAtOnce) {
  FaultInjector injector;
  const auto plan = injector.apply(kRead, note(DatagramKind::ReadRequest), {kReply});
  ASSERT_EQ(plan.replies.size(), 1u);
  EXPECT_EQ(plan.replies[0].bytes, kReply);
  EXPECT_EQ(plan.replies[0].delay_ms, 0);
  EXPECT_TRUE(plan.applied.empty());
}

TEST(FaultInjector, SilencingFaults) {
  struct Case {
    const char* what;
    Faults faults;
    DatagramKind kind;
    bool answered;
  };
  // Each Faults differs from the defaults in one field only, so each case tests a single fault.
  Faults silent;
  silent.silent = true;
  Faults ignore_103;
  ignore_103.ignore_codes = {0x67};
  Faults ignore_other;
  ignore_other.ignore_codes = {0x65};
  Faults after_announce;
  after_announce.silent_after_announce = true;
  Faults drop_all;
  drop_all.drop_rate = 1.0;
  // Ignoring 0x65 leaves a 0x67 request answered, so ignore_codes matches on the request's own
  // code. After an announcement, the announcement itself is still answered, but block packets are
  // not.
  const std::vector<Case> cases = {
      {"silent", silent, DatagramKind::ReadRequest, false},
      {"ignored code", ignore_103, DatagramKind::ReadRequest, false},
      {"other code ignored", ignore_other, DatagramKind::ReadRequest, true},
      {"silent after announce: announcement answered", after_announce, DatagramKind::Announcement, true},
      {"silent after announce: block not", after_announce, DatagramKind::BlockPacket, false},
      {"drop rate 1", drop_all, DatagramKind::ReadRequest, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultInjector injector(c.faults);
    const auto plan = injector.apply(kRead, note(c.kind, 1), {kReply});
    EXPECT_EQ(plan.replies.size(), c.answered ? 1u : 0u);
    // With one fault at a time, a datagram that gets no answer must leave an entry in applied, and
    // an answered one must leave none.
    EXPECT_EQ(plan.applied.empty(), c.answered);  // every fault applied is logged
  }
}

TEST(FaultInjector, DelayAddsTheExtraDelayForTheRequestCode) {
  Faults faults;
  faults.delay_ms = 50;
  faults.delay_for_code = {{0x67, 400}};
  FaultInjector injector(faults);
  // The delays add up: 50 for every reply plus 400 for code 0x67 gives 450, and 0x65 has no entry
  // of its own, so it gets 50.
  EXPECT_EQ(injector.apply(kRead, note(DatagramKind::ReadRequest), {kReply}).replies.at(0).delay_ms, 450);
  EXPECT_EQ(injector.apply(Bytes{0x7B, 0x65, 0x7D}, note(DatagramKind::ReadRequest), {kReply}).replies.at(0).delay_ms,
            50);
}

TEST(FaultInjector, WrongAcknowledgementsHitTheChosenBlockPackets) {
  Faults every_third;
  every_third.wrong_ack_every = 3;
  Faults at_two_and_five;
  at_two_and_five.wrong_ack_at = {2, 5};
  // Over indices 1 to 6, every third acknowledgement hits 3 and 6, and the explicit list hits
  // exactly 2 and 5.
  for (const auto& [faults, wrong] :
       std::vector<std::pair<Faults, std::set<int>>>{{every_third, {3, 6}}, {at_two_and_five, {2, 5}}}) {
    FaultInjector injector(faults);
    for (int index = 1; index <= 6; ++index) {
      const auto ack = UnitProtocol::block_ack(static_cast<std::uint16_t>(512 + index));
      // The datagram is an announcement, but the note says BlockPacket with this index, so the
      // injector goes by the note, not by the bytes.
      const auto plan = injector.apply(testing::announcement(0), note(DatagramKind::BlockPacket, index), {ack});
      ASSERT_EQ(plan.replies.size(), 1u);
      EXPECT_EQ(plan.replies[0].bytes != ack, wrong.contains(index)) << index;
    }
  }
}

TEST(FaultInjector, DropsFollowTheSeedAndRestartWithNewFaults) {
  Faults faults;
  faults.drop_rate = 0.5;
  faults.seed = 42;
  auto pattern = [&](FaultInjector& injector) {
    std::string out;
    // With a drop rate of 0.5 over 64 requests, the pattern must hold both drops and passes.
    for (int i = 0; i < 64; ++i)
      out += injector.apply(kRead, note(DatagramKind::ReadRequest), {kReply}).replies.empty() ? 'x' : '.';
    return out;
  };
  FaultInjector injector(faults);
  const std::string first = pattern(injector);
  EXPECT_NE(first.find('x'), std::string::npos);
  EXPECT_NE(first.find('.'), std::string::npos);
  // Setting the same faults again restarts the seeded sequence, so the second run repeats the
  // first drop for drop.
  injector.set_faults(faults);
  EXPECT_EQ(pattern(injector), first);
}

TEST(FaultInjector, DatagramsLostOnTheWayInFollowTheRate) {
  const struct {
    double rate;
    int lostLow, lostHigh;  // of 1000
  } cases[] = {{0.0, 0, 0}, {1.0, 1000, 1000}, {0.02, 5, 45}};
  for (const auto& c : cases) {
    Faults faults;
    faults.lose_rate = c.rate;
    FaultInjector injector(faults);
    int lost = 0;
    // lose_incoming is asked once per datagram and works apart from apply, which handles drops.
    for (int i = 0; i < 1000; ++i) lost += injector.lose_incoming() ? 1 : 0;
    EXPECT_GE(lost, c.lostLow) << c.rate;
    EXPECT_LE(lost, c.lostHigh) << c.rate;
  }
}

}  // namespace
}  // namespace veltra::sim
