#include "link/net/upload_session.h"

#include <algorithm>
#include <variant>

#include "link/core/reply.h"

namespace veltra::net {
namespace {

using std::chrono::microseconds;

microseconds elapsed(UploadSession::Time from, UploadSession::Time to) {
  return std::chrono::duration_cast<microseconds>(to - from);
}

}  // namespace

UploadSession::UploadSession(const link::UploadKind& kind, std::span<const std::uint8_t> file,
                             const UploadOptions& options, microseconds receive_timeout, Decoder decoder)
    : kind_(kind),
      file_(file),
      max_resends_(std::max(0, options.resends)),
      receive_timeout_(std::max(microseconds(0), receive_timeout)),
      decoder_(std::move(decoder)),
      timer_(options.min_resend_wait, receive_timeout_) {
  if (file.size() > kind.max_size || file.size() > link::MAX_ANNOUNCED_SIZE) {
    outcome_.result = UploadResult::BadFile;
    outcome_.detail = "Cannot send the " + std::string(kind.name) + ": it has " + std::to_string(file.size()) +
                      " bytes; it must have " + std::string(kind.limit_text) + ".";
    return;
  }
  const link::Bytes announcement = link::build_announcement(file_.size());
  std::copy(announcement.begin(), announcement.end(), packet_.begin());
  length_ = announcement.size();
  phase_ = Phase::SendAnnouncement;
}

std::span<const std::uint8_t> UploadSession::datagram() const { return {packet_.data(), length_}; }

microseconds UploadSession::answer_wait() const {
  // The last copy waits the whole receive timeout: the unit is given up only
  // after as long a silence as without resends.
  return final_copy() ? receive_timeout_ : timer_.wait();
}

void UploadSession::sent(Time now) {
  if (phase_ != Phase::SendAnnouncement && phase_ != Phase::SendBlock) return;
  if (copy_ > 0) ++outcome_.resends;
  if (phase_ == Phase::SendBlock) ++outcome_.packets_sent;
  sent_at_ = now;
  deadline_ = now + answer_wait();
  phase_ = phase_ == Phase::SendBlock ? Phase::AwaitBlock : Phase::AwaitAnnouncement;
}

void UploadSession::decode(std::span<const std::uint8_t> reply) {
  if (decoder_.decode || decoder_.acked_block) {
    if (decoder_.decode) decoder_.decode(reply);
    return;
  }
  const link::DecodedReply decoded = link::decode_reply(reply);
  if (const auto* ack = std::get_if<link::BlockAckReply>(&decoded)) own_acked_ = ack->block;
}

bool UploadSession::names_block() {
  const bool own = !decoder_.decode && !decoder_.acked_block;
  const std::uint16_t acked = own ? own_acked_ : (decoder_.acked_block ? decoder_.acked_block() : 0);
  return acked == number_;
}

void UploadSession::received(std::span<const std::uint8_t> bytes, Time now) {
  switch (phase_) {
    case Phase::AwaitAnnouncement:
      // The announcement's answer is not read; none at all is no failure.
      if (bytes.empty()) return no_answer(now);
      if (copy_ == 0) timer_.learn(elapsed(sent_at_, now));
      return begin_blocks(now);
    case Phase::Pause:
    case Phase::SendBlock:
      // Only one packet is ever outstanding, so whatever comes before a
      // block first goes out answers an earlier one (a duplicated or late
      // acknowledgement): taken as this block's answer it would shift every
      // later block by one, or pass for the answer to a last block that never
      // arrived. Before a copy, though, it may be the late answer to an
      // earlier copy of this block, and then the copy need not go.
      if (copy_ == 0 || bytes.empty()) return;
      decode(bytes);
      if (last_ || names_block()) acknowledged(now, false);
      return;
    case Phase::AwaitBlock:
      if (bytes.empty()) return no_answer(now);
      decode(bytes);
      if (names_block()) return acknowledged(now, copy_ == 0);
      // Another block's number: the unit refusing this one, or a duplicate of
      // an earlier acknowledgement that arrived late, after this block went
      // out. The unit answers every block, so in the second case this block's
      // own acknowledgement follows within about a round trip; only when none
      // comes within the grace is the answer a refusal. The grace costs
      // nothing when the acknowledgement comes, and a refusal at most the
      // grace: 20 ms covers the round trips of wired and wireless networks,
      // and with at most four refusals it adds at most 80 ms to an upload
      // that fails anyway or repeats a block.
      phase_ = Phase::Grace;
      deadline_ = now + std::min<microseconds>(std::chrono::duration_cast<microseconds>(kStaleGrace), receive_timeout_);
      return;
    case Phase::Grace:
      if (bytes.empty()) return refused(now);
      decode(bytes);
      if (names_block()) acknowledged(now, copy_ == 0);
      return;
    case Phase::SendAnnouncement:
    case Phase::Done:
      return;
  }
}

void UploadSession::deadline_reached(Time now) {
  if (now < deadline_) return;
  switch (phase_) {
    case Phase::AwaitAnnouncement:
    case Phase::AwaitBlock: return no_answer(now);
    case Phase::Pause: phase_ = Phase::SendBlock; return;
    case Phase::Grace: return refused(now);
    case Phase::SendAnnouncement:
    case Phase::SendBlock:
    case Phase::Done: return;
  }
}

void UploadSession::restart_pause(Time now) {
  if (phase_ == Phase::Pause) begin_pause(now);
}

void UploadSession::fail(std::string text) {
  outcome_.detail = std::move(text);
  finish(UploadResult::SocketError);
}

void UploadSession::no_answer(Time now) {
  if (phase_ == Phase::AwaitAnnouncement) {
    if (final_copy()) return begin_blocks(now);
    ++copy_;
    phase_ = Phase::SendAnnouncement;
    return;
  }
  if (final_copy()) return finish(UploadResult::NoResponse);
  ++copy_;  // the same bytes again, after the same pause
  begin_pause(now);
}

void UploadSession::acknowledged(Time now, bool round_trip_known) {
  // A packet sent more than once gives no round trip: its answer may be to
  // either copy.
  if (round_trip_known) timer_.learn(elapsed(sent_at_, now));
  if (last_) return finish(UploadResult::None);
  outcome_.blocks_acknowledged = ++block_;
  begin_block(now);
}

// An answer naming another block that no answer naming this one followed. The
// last block's answer is any answer: its own acknowledgement was waited for
// only so that success is not shown on a late copy of the one before.
void UploadSession::refused(Time now) {
  if (last_) return acknowledged(now, false);
  // The same block goes again, with the same number and bytes.
  if (++outcome_.retry_count > kMaxRepeats) return finish(UploadResult::ChecksumError);
  begin_block(now);
}

void UploadSession::begin_blocks(Time now) {
  if (file_.empty()) return finish(UploadResult::None);
  begin_block(now);
}

void UploadSession::begin_block(Time now) {
  const std::size_t offset = block_ * link::BLOCK_SIZE;
  const std::size_t n = std::min(link::BLOCK_SIZE, file_.size() - offset);
  last_ = offset + n == file_.size();
  number_ = static_cast<std::uint16_t>(kind_.first_block + block_);
  const link::BlockPacket built =
      link::write_block_packet(packet_, kind_.block_tag, number_, file_.subspan(offset, n),
                               last_ ? std::optional<std::uint16_t>(whole_sum_) : std::nullopt);
  length_ = built.length;
  // A repeated block is counted once, so the whole-file sum stays the plain
  // sum of the file's bytes that the unit checks.
  if (block_ == summed_blocks_) {
    whole_sum_ = static_cast<std::uint16_t>(whole_sum_ + built.block_sum);
    ++summed_blocks_;
  }
  copy_ = 0;
  begin_pause(now);
}

void UploadSession::begin_pause(Time now) {
  phase_ = Phase::Pause;
  deadline_ = now + kPauseBeforeBlock;
}

void UploadSession::finish(UploadResult result) {
  outcome_.result = result;
  phase_ = Phase::Done;
}

}  // namespace veltra::net
