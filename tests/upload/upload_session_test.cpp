// The upload's state machine on its own, on a clock the test moves: exact
// deadlines, which no test over sockets can pin down on a loaded machine.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "link/core/block_transfer.h"
#include "link/core/upload_kind.h"
#include "link/net/upload_session.h"

using namespace veltra;
using namespace std::chrono_literals;
using Phase = net::UploadSession::Phase;

namespace {

link::Bytes ack(std::uint16_t block) {
  return {0x7B, 0xFF, 0x7D, static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
}

std::uint16_t numberOf(std::span<const std::uint8_t> packet) {
  return static_cast<std::uint16_t>(packet[11] << 8 | packet[12]);
}

// A session on a clock that starts at 0 and moves only when told.
struct Script {
  explicit Script(std::size_t size, int resends = 0, std::chrono::milliseconds timeout = 300ms)
      : file(size, 0x5A), session(link::WEB_UPLOAD, file, options(resends), timeout) {}
  static net::UploadOptions options(int resends) {
    net::UploadOptions o;
    o.resends = resends;
    return o;
  }
  net::UploadSession::Time at(std::chrono::microseconds t) const { return net::UploadSession::Time{} + t; }
  void send(std::chrono::microseconds t) {
    ASSERT_TRUE(session.phase() == Phase::SendAnnouncement || session.phase() == Phase::SendBlock);
    sent.emplace_back(session.datagram().begin(), session.datagram().end());
    session.sent(at(t));
  }
  void answer(const link::Bytes& bytes, std::chrono::microseconds t) { session.received(bytes, at(t)); }
  void tick(std::chrono::microseconds t) { session.deadline_reached(at(t)); }
  std::chrono::microseconds deadline() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(session.deadline() - at(0us));
  }

  link::Bytes file;
  net::UploadSession session;
  std::vector<link::Bytes> sent;
};

}  // namespace

// The pause runs from the moment the answer came, and nothing that waits
// before a block first goes out is taken as its answer.
TEST(UploadSession, PauseRunsFromTheAnswerAndStaleAnswersAreNotTheBlocks) {
  Script s(3 * 256);
  s.send(0us);                           // the announcement
  s.answer(ack(0xFFFF), 40us);           // its answer, not read
  ASSERT_EQ(s.session.phase(), Phase::Pause);
  EXPECT_EQ(s.deadline(), 1040us);
  s.answer(ack(513), 500us);             // a stale copy naming the first block, before it went out
  s.tick(1039us);
  EXPECT_EQ(s.session.phase(), Phase::Pause);
  s.tick(1040us);
  ASSERT_EQ(s.session.phase(), Phase::SendBlock);
  s.send(1040us);
  EXPECT_EQ(s.session.phase(), Phase::AwaitBlock);  // the stale copy did not answer it
  s.answer(ack(513), 1100us);
  EXPECT_EQ(s.session.outcome().blocks_acknowledged, 1u);
  EXPECT_EQ(s.deadline(), 2100us);
}

// Silence: before any round trip is known a copy waits the whole timeout;
// afterwards the learnt wait, never below its floor; the last copy waits the
// whole timeout again. An answer to an earlier copy that arrives during the
// next copy's pause saves that copy.
TEST(UploadSession, CopiesAfterSilenceFollowTheResendTimer) {
  Script s(3 * 256, 2, 300ms);
  s.send(0us);
  EXPECT_EQ(s.deadline(), 300ms);  // nothing measured yet
  s.answer(ack(0xFFFF), 100us);     // a round trip of 100 us: the wait drops to its 2 ms floor
  s.tick(1100us);
  s.send(1100us);
  EXPECT_EQ(s.deadline(), 3100us);
  s.tick(3100us);                   // silence: the same block after another pause
  EXPECT_EQ(s.session.phase(), Phase::Pause);
  s.tick(4100us);
  s.send(4100us);
  EXPECT_EQ(s.deadline(), 6100us);
  s.tick(6100us);
  s.tick(7100us);
  s.send(7100us);                   // the last copy
  EXPECT_EQ(s.deadline(), 307100us);
  ASSERT_EQ(s.sent.size(), 4u);
  EXPECT_EQ(s.sent[1], s.sent[2]);
  EXPECT_EQ(s.sent[2], s.sent[3]);
  EXPECT_EQ(s.session.outcome().resends, 2u);

  s.answer(ack(513), 8000us);       // answers the first block
  s.tick(9000us);
  s.send(9000us);                   // the second block meets silence
  s.tick(11000us);
  s.answer(ack(514), 11500us);      // late, during the pause before its copy
  EXPECT_EQ(s.session.outcome().blocks_acknowledged, 2u);
  EXPECT_EQ(s.session.outcome().resends, 2u);  // no copy went
  EXPECT_EQ(numberOf(s.session.datagram()), 515);
}

// An answer naming another block is given the grace to be followed by this
// block's own; without one it is a refusal: the same bytes again, and the
// fourth refusal in one upload ends it. An empty datagram is no answer.
TEST(UploadSession, RefusalsAfterTheGraceRepeatTheBlockUntilTheFourth) {
  Script s(4 * 256, 0, 10ms);
  s.send(0us);
  s.answer({}, 50us);  // empty: as if nothing came; no resends, so the blocks follow
  ASSERT_EQ(s.session.phase(), Phase::Pause);
  std::chrono::microseconds t = 2ms;
  s.tick(t);
  s.send(t);
  s.answer(ack(999), t + 100us);
  ASSERT_EQ(s.session.phase(), Phase::Grace);
  EXPECT_EQ(s.deadline(), t + 100us + 10ms);  // the grace, cut to the receive timeout
  s.answer(ack(513), t + 200us);              // its own answer followed: a late duplicate, no refusal
  EXPECT_EQ(s.session.outcome().retry_count, 0);
  EXPECT_EQ(s.session.outcome().blocks_acknowledged, 1u);
  for (int refusal = 1; refusal <= 4; ++refusal) {
    t += 20ms;
    s.tick(t);
    s.send(t);
    s.answer(ack(999), t + 100us);
    s.tick(t + 100us + 10ms);
  }
  EXPECT_EQ(s.session.phase(), Phase::Done);
  EXPECT_EQ(s.session.outcome().result, net::UploadResult::ChecksumError);
  EXPECT_EQ(s.session.outcome().retry_count, 4);
  ASSERT_EQ(s.sent.size(), 6u);  // announcement, block 513, block 514 four times
  for (std::size_t i = 3; i < s.sent.size(); ++i) EXPECT_EQ(s.sent[i], s.sent[2]);
}
