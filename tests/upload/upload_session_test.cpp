// The upload's state machine on its own, on a clock the test moves: exact
// deadlines, which no test over sockets can pin down on a loaded machine.
#include <gtest/gtest.h>

#include <chrono>
#include <variant>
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
  explicit Script(std::size_t size, int resends = 0, std::chrono::milliseconds timeout = 300ms,
                  std::uint16_t ackedBefore = 0, net::UploadSession::OtherReply otherReply = {})
      : file(size, 0x5A),
        session(link::kWebUpload, file, options(resends, ackedBefore), timeout, std::move(otherReply)) {}
  static net::UploadOptions options(int resends, std::uint16_t ackedBefore) {
    net::UploadOptions o;
    o.resends = resends;
    o.acked_before = ackedBefore;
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
  s.send(0us);                  // the announcement
  s.answer(ack(0xFFFF), 40us);  // its answer, not read
  ASSERT_EQ(s.session.phase(), Phase::Pause);
  EXPECT_EQ(s.deadline(), 1040us);
  s.answer(ack(513), 500us);  // a stale copy naming the first block, before it went out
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
  s.answer(ack(0xFFFF), 100us);    // a round trip of 100 us: the wait drops to its 2 ms floor
  s.tick(1100us);
  s.send(1100us);
  EXPECT_EQ(s.deadline(), 3100us);
  s.tick(3100us);  // silence: the same block after another pause
  EXPECT_EQ(s.session.phase(), Phase::Pause);
  s.tick(4100us);
  s.send(4100us);
  EXPECT_EQ(s.deadline(), 6100us);
  s.tick(6100us);
  s.tick(7100us);
  s.send(7100us);  // the last copy
  EXPECT_EQ(s.deadline(), 307100us);
  ASSERT_EQ(s.sent.size(), 4u);
  EXPECT_EQ(s.sent[1], s.sent[2]);
  EXPECT_EQ(s.sent[2], s.sent[3]);
  EXPECT_EQ(s.session.outcome().resends, 2u);

  s.answer(ack(513), 8000us);  // answers the first block
  s.tick(9000us);
  s.send(9000us);  // the second block meets silence
  s.tick(11000us);
  s.answer(ack(514), 11500us);  // late, during the pause before its copy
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

// An answer that is no acknowledgement goes to whoever asked for it and
// leaves the number of the latest acknowledgement as it was, so it counts as
// this block's answer only when that number is already this block's: the
// number the upload started from, or the one the unit sent last.
TEST(UploadSession, AnAnswerThatIsNoAcknowledgementKeepsTheLastNumber) {
  std::vector<link::DecodedReply> others;
  Script s(2 * 256, 0, 10ms, 513, [&](const link::DecodedReply& r) { others.push_back(r); });
  const link::Bytes hostname{0x7B, 0x03, 0x7D, 'u', 0x00};
  s.send(0us);
  s.answer(ack(0xFFFF), 50us);  // the announcement's answer is not read
  s.tick(1050us);
  s.send(1050us);              // block 513
  s.answer(hostname, 1100us);  // no acknowledgement, but 513 is the number kept
  EXPECT_EQ(s.session.outcome().blocks_acknowledged, 1u);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<link::TextReply>(others[0]));
  s.tick(2100us);
  s.send(2100us);              // block 514, the last
  s.answer(hostname, 2200us);  // 513 is kept: another block's number
  ASSERT_EQ(s.session.phase(), Phase::Grace);
  s.answer(ack(514), 2300us);
  EXPECT_EQ(s.session.outcome().result, net::UploadResult::Succeeded);
  EXPECT_EQ(s.session.outcome().retry_count, 0);
  EXPECT_EQ(s.session.outcome().acked_block, 514);
  EXPECT_EQ(others.size(), 2u);
}

// While the announcement waits, an answer to a request (a late or duplicated
// answer to the load or to the request for the MAC) is not its answer: it
// goes on to the caller, and the pause before the first block runs from the
// announcement's own answer. Whatever else comes is that answer, unread.
TEST(UploadSession, AnAnswerToARequestIsNotTheAnnouncementsAnswer) {
  struct Case {
    const char* what;
    link::Bytes reply;
    bool earlier;  // answers an earlier exchange
  };
  const Case cases[] = {
      {"a text setting", {0x7B, 0x14, 0x7D, 'u', '@', 'x', 0x00}, true},
      {"an address setting", {0x7B, 0x0E, 0x7D, 192, 168, 1, 2}, true},
      {"a flag setting", {0x7B, 0x01, 0x7D, 0x01}, true},
      {"the MAC", {0x7B, 0x0D, 0x7D, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, true},
      {"the presence reply", {0x7B, 0xC8, 0x7D, 'u'}, true},
      {"an acknowledgement", ack(0x0214), false},
      {"a code that names nothing", {0x7B, 0x4E, 0x7D}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<link::DecodedReply> others;
    Script s(2 * 256, 0, 300ms, 0, [&](const link::DecodedReply& r) { others.push_back(r); });
    s.send(0us);
    s.answer(c.reply, 60us);
    if (!c.earlier) {
      EXPECT_EQ(s.session.phase(), Phase::Pause);
      EXPECT_EQ(s.deadline(), 1060us);
      EXPECT_TRUE(others.empty());
      continue;
    }
    EXPECT_EQ(s.session.phase(), Phase::AwaitAnnouncement);
    EXPECT_EQ(others.size(), 1u);
    s.answer(ack(0xFFFF), 400us);  // the announcement's own answer
    ASSERT_EQ(s.session.phase(), Phase::Pause);
    EXPECT_EQ(s.deadline(), 1400us);
    s.answer(c.reply, 900us);  // during the pause: on to the caller too, and no acknowledgement
    EXPECT_EQ(others.size(), 2u);
    s.tick(1400us);
    s.send(1400us);
    s.answer(ack(513), 1500us);
    EXPECT_EQ(s.session.outcome().blocks_acknowledged, 1u);
  }
}
