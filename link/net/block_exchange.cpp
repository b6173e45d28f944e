#include "link/net/block_exchange.h"

#include <algorithm>
#include <chrono>

#include "link/core/codes.h"
#include "link/net/precise_pause.h"
#include "link/net/request_channel.h"

namespace veltra::net {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// Bounds the discarding of stale replies, so a flood cannot hold a block back.
constexpr int kMaxStaleReplies = 64;

// The short watch of the socket before the blocking wait (see wait_for_reply).
constexpr microseconds kLongestWatch{250};
constexpr microseconds kSlowLink{150};

int whole_ms(microseconds d) { return static_cast<int>(std::max<microseconds::rep>(1, (d.count() + 999) / 1000)); }

microseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<microseconds>(Clock::now() - start);
}

}  // namespace

BlockExchange::BlockExchange(UdpClient& client, const QString& target, const UploadOptions& options, Hooks hooks)
    : client_(client),
      target_(target),
      expected_(target),
      max_resends_(std::max(0, options.resends)),
      receive_timeout_(std::chrono::milliseconds(std::max(0, client.receiveTimeout()))),
      hooks_(std::move(hooks)),
      timer_(options.min_resend_wait, receive_timeout_) {}

bool BlockExchange::from_unit(const Datagram& d) const {
  return d.sender.toIPv4Address() == expected_.toIPv4Address() && !d.bytes.isEmpty();
}

// Waits for the reply to a block as receive_reply does (expected sender,
// empty datagram = no reply), but first watches the socket without sleeping
// for a short while. A thread blocked in poll wakes tens of microseconds after
// the datagram lands; on loopback or a LAN the reply comes sooner than that,
// so a short watch saves most of a round trip per block. The watch lasts
// about twice the replies seen so far in this upload and is skipped for slow
// links, where it would only burn the CPU, and while other uploads share the
// cores.
std::optional<Datagram> BlockExchange::wait_for_reply(microseconds wait) {
  const auto start = Clock::now();
  const microseconds watch = typical_reply_ > kSlowLink || !pacing_alone()
                                 ? microseconds(0)
                                 : std::min(kLongestWatch, 2 * typical_reply_ + microseconds(20));
  std::optional<Datagram> reply;
  bool decided = false;
  while (!decided && Clock::now() - start < watch) {
    std::optional<Datagram> d = client_.receiveOne(0);
    if (!d || d->sender.toIPv4Address() != expected_.toIPv4Address()) continue;
    if (!d->bytes.isEmpty()) reply = std::move(d);
    decided = true;
  }
  if (!decided) reply = receive_reply(client_, whole_ms(wait - since(start)), expected_);
  if (reply) typical_reply_ += (since(start) - typical_reply_) / 8;
  return reply;
}

// Only one packet is ever outstanding, so whatever already waits on the socket
// when a block first goes out answers an earlier one (a duplicated or late
// acknowledgement). Taken as this block's answer it would shift every later
// block by one, or pass for the answer to a last block that never arrived.
void BlockExchange::discard_waiting() {
  for (int stale = 0; stale < kMaxStaleReplies && client_.receiveOne(0); ++stale) {
  }
}

// Before a block goes out again, what arrived meanwhile may be the late
// answer to an earlier copy of it; then the copy need not go.
bool BlockExchange::answered_meanwhile(const std::function<bool()>& answers) {
  for (int i = 0; i < kMaxStaleReplies; ++i) {
    std::optional<Datagram> d = client_.receiveOne(0);
    if (!d) return false;
    if (!from_unit(*d)) continue;
    hooks_.decode(d->bytes);
    if (answers()) return true;
  }
  return false;
}

// A reply naming another block is either the unit refusing this one or a
// duplicate of an earlier acknowledgement that arrived late, after this block
// went out. The unit answers every block, so in the second case this block's
// own acknowledgement follows within about a round trip; only when none
// comes within the grace is the reply taken as a refusal. The grace costs
// nothing when the acknowledgement comes, and a refusal at most the grace:
// 20 ms covers the round trips of wired and wireless networks, and with at
// most four refusals per upload it adds at most 80 ms to an upload that
// fails anyway or repeats a block.
bool BlockExchange::answered_within_grace(const std::function<bool()>& answers) {
  const auto deadline =
      Clock::now() + std::min<microseconds>(std::chrono::duration_cast<microseconds>(kStaleGrace), receive_timeout_);
  for (;;) {
    const auto left = std::chrono::duration_cast<microseconds>(deadline - Clock::now());
    if (left <= microseconds(0)) return false;
    const std::optional<Datagram> reply = receive_reply(client_, whole_ms(left), expected_);
    if (!reply) return false;
    hooks_.decode(reply->bytes);
    if (answers()) return true;
  }
}

void BlockExchange::announce(const QByteArray& announcement) {
  for (int copy = 0;; ++copy) {
    client_.send(target_, link::UNIT_PORT, announcement);
    if (copy > 0) ++resends_;
    const auto sent_at = Clock::now();
    const bool final_copy = copy >= max_resends_;
    const auto reply = receive_reply(client_, whole_ms(final_copy ? receive_timeout_ : timer_.wait()), expected_);
    if (reply) {
      if (copy == 0) timer_.learn(since(sent_at));
      return;
    }
    if (final_copy) return;
  }
}

BlockAnswer BlockExchange::send_block(const QByteArray& packet, std::uint16_t number, bool last) {
  const auto named = [&] { return hooks_.acked_block() == number; };
  // Any reply to the last block ends the transfer.
  const auto answers = [&] { return last || named(); };
  for (int copy = 0;; ++copy) {
    if (hooks_.before_packet) hooks_.before_packet();
    pause_at_least(kPauseBeforeBlock);
    if (copy == 0) {
      discard_waiting();
    } else if (answered_meanwhile(answers)) {
      return BlockAnswer::Acknowledged;
    }
    hooks_.send(packet);
    ++packets_;
    if (copy > 0) ++resends_;
    const auto sent_at = Clock::now();
    // The last copy waits the whole receive timeout: the unit is given up
    // only after as long a silence as without resends.
    const bool final_copy = copy >= max_resends_;
    const std::optional<Datagram> reply = wait_for_reply(final_copy ? receive_timeout_ : timer_.wait());
    if (!reply) {
      if (final_copy) return BlockAnswer::Silent;
      continue;
    }
    hooks_.decode(reply->bytes);
    // The last block's own acknowledgement is waited for too, although any
    // reply ends the transfer: success is then not shown on a late copy of
    // the previous acknowledgement while the last block is still on its way.
    if (named() || answered_within_grace(named)) {
      // A block sent more than once gives no round trip: its answer may be
      // to either copy.
      if (copy == 0) timer_.learn(since(sent_at));
      return BlockAnswer::Acknowledged;
    }
    return last ? BlockAnswer::Acknowledged : BlockAnswer::Rejected;
  }
}

}  // namespace veltra::net
