#include "link/net/upload_session.h"

#include <algorithm>
#include <variant>

#include "link/core/hex.h"
#include "link/core/reply.h"
#include "link/core/requests.h"

namespace veltra::net {
namespace {

using std::chrono::microseconds;

microseconds elapsed(UploadSession::Time from, UploadSession::Time to) {
  return std::chrono::duration_cast<microseconds>(to - from);
}

// What a unit sends only when asked for it: never the answer to a block-transfer packet.
bool answers_a_request(const link::DecodedReply& reply) {
  return !std::holds_alternative<link::BlockAckReply>(reply) && !std::holds_alternative<link::UnknownReply>(reply);
}

}  // namespace

UploadSession::UploadSession(const link::UploadKind& kind, std::span<const std::uint8_t> file,
                             const UploadOptions& options, microseconds receive_timeout, OtherReply other_reply,
                             std::optional<IdentityCheck> identity)
    : kind_(kind),
      file_(file),
      max_resends_(std::max(0, options.resends)),
      receive_timeout_(std::max(microseconds(0), receive_timeout)),
      other_reply_(std::move(other_reply)),
      expected_mac_(identity ? identity->expected : std::nullopt),
      timer_(options.min_resend_wait, receive_timeout_) {
  outcome_.acked_block = options.acked_before;
  if (file.size() > kind.max_size || file.size() > link::kMaxAnnouncedSize) {
    outcome_.result = UploadResult::BadFile;
    outcome_.detail = "Cannot send the " + std::string(kind.name) + ": it has " + std::to_string(file.size()) +
                      " bytes; it must have " + std::string(kind.limit_text) + ".";
    return;
  }
  outcome_.expected_mac = expected_mac_;
  if (!identity) {
    begin_announcement();
    return;
  }
  const link::Bytes request = link::build_read_request(link::Code::MAC);
  std::copy(request.begin(), request.end(), packet_.begin());
  length_ = request.size();
  phase_ = Phase::SendIdentity;
}

void UploadSession::begin_announcement() {
  const link::Bytes announcement = link::build_announcement(file_.size());
  std::copy(announcement.begin(), announcement.end(), packet_.begin());
  length_ = announcement.size();
  copy_ = 0;
  phase_ = Phase::SendAnnouncement;
}

void UploadSession::identified(const link::Mac& mac, Time now) {
  if (copy_ == 0) timer_.learn(elapsed(sent_at_, now));
  outcome_.mac = mac;
  if (expected_mac_ && mac != *expected_mac_) {
    outcome_.detail =
        "another unit answers: its MAC is " + link::format_mac(mac) + ", not " + link::format_mac(*expected_mac_);
    return finish(UploadResult::OtherUnit);
  }
  begin_announcement();
}

std::span<const std::uint8_t> UploadSession::datagram() const { return {packet_.data(), length_}; }

microseconds UploadSession::answer_wait() const {
  // The last copy waits the whole receive timeout: the unit is given up only
  // after as long a silence as without resends.
  return final_copy() ? receive_timeout_ : timer_.wait();
}

void UploadSession::sent(Time now) {
  if (!datagram_due()) return;
  if (copy_ > 0) ++outcome_.resends;
  if (phase_ == Phase::SendBlock) ++outcome_.packets_sent;
  sent_at_ = now;
  deadline_ = now + answer_wait();
  switch (phase_) {
    case Phase::SendIdentity: phase_ = Phase::AwaitIdentity; return;
    case Phase::SendAnnouncement: phase_ = Phase::AwaitAnnouncement; return;
    default: phase_ = Phase::AwaitBlock; return;
  }
}

// The number of an acknowledgement is kept until the next one comes: any
// other answer leaves it, so a block counts as acknowledged by such an answer
// only when the number kept is already its own.
void UploadSession::decode(std::span<const std::uint8_t> reply) {
  const link::DecodedReply decoded = link::decode_reply(reply);
  if (const auto* ack = std::get_if<link::BlockAckReply>(&decoded)) {
    outcome_.acked_block = ack->block;
  } else if (other_reply_) {
    other_reply_(decoded);
  }
}

// An answer that comes while nothing of this upload awaits one: a setting's
// value still goes to the caller, and an acknowledgement, which can only be a
// copy of an earlier one, leaves the number kept as it was.
void UploadSession::pass_on(const link::DecodedReply& reply) {
  if (!std::holds_alternative<link::BlockAckReply>(reply) && other_reply_) other_reply_(reply);
}

void UploadSession::received(std::span<const std::uint8_t> bytes, Time now) {
  switch (phase_) {
    case Phase::AwaitIdentity: {
      if (bytes.empty()) return no_answer(now);
      // Anything but the MAC (a late answer to an earlier exchange) is passed on.
      const link::DecodedReply decoded = link::decode_reply(bytes);
      if (const auto* mac = std::get_if<link::MacReply>(&decoded)) return identified(mac->mac, now);
      return pass_on(decoded);
    }
    case Phase::AwaitAnnouncement: {
      // The announcement's answer is not read, and none at all is no failure.
      // But an answer to a request (a setting's value, the MAC, the presence
      // reply) belongs to an earlier exchange: a late or duplicated answer to
      // the load or to the request for the MAC. Taken for the announcement's
      // answer, it would start the blocks while the announcement is still on
      // its way, and a copy of the announcement that reaches the unit after
      // the first block makes the unit start over without that block: every
      // block is acknowledged, and the file the unit ends with is not the one
      // sent.
      if (bytes.empty()) return no_answer(now);
      const link::DecodedReply decoded = link::decode_reply(bytes);
      if (answers_a_request(decoded)) return pass_on(decoded);
      if (copy_ == 0) timer_.learn(elapsed(sent_at_, now));
      return begin_blocks(now);
    }
    case Phase::SendIdentity:
    case Phase::SendAnnouncement:
      if (!bytes.empty()) pass_on(link::decode_reply(bytes));
      return;
    case Phase::Pause:
    case Phase::SendBlock:
      // Only one packet is ever outstanding, so whatever comes before a
      // block first goes out answers an earlier one (a duplicated or late
      // acknowledgement): taken as this block's answer it would shift every
      // later block by one, or pass for the answer to a last block that never
      // arrived. Before a copy, though, it may be the late answer to an
      // earlier copy of this block, and then the copy need not go.
      if (bytes.empty()) return;
      if (copy_ == 0) return pass_on(link::decode_reply(bytes));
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
    case Phase::Done: return;
  }
}

void UploadSession::deadline_reached(Time now) {
  if (now < deadline_) return;
  switch (phase_) {
    case Phase::AwaitIdentity:
    case Phase::AwaitAnnouncement:
    case Phase::AwaitBlock: return no_answer(now);
    case Phase::Pause: phase_ = Phase::SendBlock; return;
    case Phase::Grace: return refused(now);
    case Phase::SendIdentity:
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
  if (phase_ == Phase::AwaitIdentity) {
    // A unit that does not say who it is gets nothing: the file might go to
    // another unit than the one meant.
    if (final_copy()) return finish(UploadResult::NoResponse);
    ++copy_;
    phase_ = Phase::SendIdentity;
    return;
  }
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
  if (last_) return finish(UploadResult::Succeeded);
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
  if (file_.empty()) return finish(UploadResult::Succeeded);
  begin_block(now);
}

void UploadSession::begin_block(Time now) {
  const std::size_t offset = block_ * link::kBlockSize;
  const std::size_t n = std::min(link::kBlockSize, file_.size() - offset);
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
