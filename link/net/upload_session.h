#pragma once
// One unit's upload as a state machine: what goes out next, when, and what
// each answer or passing deadline means. It owns no socket and reads no clock:
// a driver hands it the datagrams that come from the unit's address and the
// moments its deadlines pass, and sends what it asks for. The blocking upload
// (the settings dialog, one thread per client) and the fleet's upload engine
// (every unit of a run from one thread) drive the same machine, so each rule
// of an upload lives here once: the pause before every block packet, one
// packet outstanding, stale answers, the grace that tells a late duplicate
// from a refusal, sending again after silence, repeats and the outcome.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "link/core/block_transfer.h"
#include "link/core/reply.h"
#include "link/core/upload_kind.h"
#include "link/net/resend_timer.h"
#include "link/net/upload_options.h"
#include "link/net/upload_outcome.h"

namespace veltra::net {

class UploadSession {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  enum class Phase {
    SendIdentity,       // the request for the unit's MAC is due now: datagram(), then sent()
    AwaitIdentity,      // its answer, until deadline()
    SendAnnouncement,   // datagram() is due now; say sent() once it is out
    AwaitAnnouncement,  // its answer is awaited until deadline(); it is not read, but an answer to a request is none
    Pause,              // the pause before a block packet, until deadline()
    SendBlock,          // a block packet is due now: datagram(), then sent()
    AwaitBlock,         // the unit's answer to it, until deadline()
    Grace,              // an answer named another block; one naming it may follow until deadline()
    Done,               // outcome() is final
  };

  // Where an answer to a block packet goes, decoded, when it is no block
  // acknowledgement; may be empty.
  using OtherReply = std::function<void(const link::DecodedReply& reply)>;

  // The announcement is due at once, or first the request for the unit's
  // MAC when identity is given. A file larger than the kind's limit or the
  // announcement's 24 bits is done at once with BadFile instead. The file's
  // bytes must outlive the session.
  UploadSession(const link::UploadKind& kind, std::span<const std::uint8_t> file, const UploadOptions& options,
                std::chrono::microseconds receive_timeout, OtherReply other_reply = {},
                std::optional<IdentityCheck> identity = std::nullopt);
  UploadSession(const UploadSession&) = delete;
  UploadSession& operator=(const UploadSession&) = delete;

  Phase phase() const { return phase_; }
  bool done() const { return phase_ == Phase::Done; }
  // A datagram is due now (SendIdentity, SendAnnouncement, SendBlock).
  bool datagram_due() const {
    return phase_ == Phase::SendIdentity || phase_ == Phase::SendAnnouncement || phase_ == Phase::SendBlock;
  }
  Time deadline() const { return deadline_; }
  // The datagram due when datagram_due().
  std::span<const std::uint8_t> datagram() const;

  // The due datagram left at `now`.
  void sent(Time now);
  // A datagram from the unit's address (the driver drops all others); an
  // empty one counts as no answer.
  void received(std::span<const std::uint8_t> bytes, Time now);
  // deadline() has passed (earlier calls change nothing).
  void deadline_reached(Time now);
  // Starts the pause again from now: a driver that does something slow
  // before the pause (the window handling its messages) keeps it whole.
  void restart_pause(Time now);
  // The socket layer failed: the upload ends with SocketError and this text.
  void fail(std::string text);

  // Counters are current at every moment; the result is final when done().
  const UploadOutcome& outcome() const { return outcome_; }
  std::size_t size() const { return file_.size(); }
  // The bar's value now (upload_progress of the blocks acknowledged).
  int progress() const { return upload_progress(file_.size(), outcome_.blocks_acknowledged); }

 private:
  bool final_copy() const { return copy_ >= max_resends_; }
  std::chrono::microseconds answer_wait() const;
  bool names_block() const { return outcome_.acked_block == number_; }
  void decode(std::span<const std::uint8_t> reply);
  void pass_on(const link::DecodedReply& reply);
  void no_answer(Time now);
  void acknowledged(Time now, bool round_trip_known);
  void refused(Time now);
  void identified(const link::Mac& mac, Time now);
  void begin_announcement();
  void begin_blocks(Time now);
  void begin_block(Time now);
  void begin_pause(Time now);
  void finish(UploadResult result);

  const link::UploadKind& kind_;
  std::span<const std::uint8_t> file_;
  int max_resends_;
  std::chrono::microseconds receive_timeout_;
  OtherReply other_reply_;
  std::optional<link::Mac> expected_mac_;
  ResendTimer timer_;

  Phase phase_ = Phase::Done;
  Time deadline_{};
  Time sent_at_{};
  int copy_ = 0;  // copies of the current datagram sent after silence

  std::size_t block_ = 0;          // counted from the file's first block
  std::size_t summed_blocks_ = 0;  // blocks whose bytes are in the whole-file sum
  std::uint16_t whole_sum_ = 0;
  bool last_ = false;
  std::uint16_t number_ = 0;
  std::size_t length_ = 0;
  std::array<std::uint8_t, link::kMaxBlockPacket> packet_{};

  UploadOutcome outcome_;
};

}  // namespace veltra::net
