#include "link/net/uploader.h"

#include <QHostAddress>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <variant>

#include "link/core/block_transfer.h"
#include "link/core/codes.h"
#include "link/core/reply.h"
#include "link/net/precise_pause.h"
#include "link/net/request_channel.h"
#include "link/net/upload_file.h"

namespace veltra::net {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for the reply to a block as receive_reply does (expected sender,
// empty datagram = no reply, at most timeoutMs), but first watches the socket
// without sleeping for a short while. A thread blocked in poll wakes tens of
// microseconds after the datagram lands; on loopback or a LAN the reply
// comes sooner than that, so a short watch saves most of a round trip per
// block. The watch lasts about twice the round trips seen so far in this
// upload and is skipped for slow links, where it would only burn the CPU.
class BlockReplyWait {
 public:
  std::optional<Datagram> operator()(UdpClient& client, int timeoutMs, const QHostAddress& expected) {
    const auto start = Clock::now();
    const auto watch = watchTime();
    std::optional<Datagram> reply;
    bool decided = false;
    while (!decided && Clock::now() - start < watch) {
      std::optional<Datagram> d = client.receiveOne(0);
      if (!d || d->sender.toIPv4Address() != expected.toIPv4Address()) continue;
      if (!d->bytes.isEmpty()) reply = std::move(d);
      decided = true;
    }
    if (!decided) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      reply = receive_reply(client, std::max<int>(0, timeoutMs - static_cast<int>(spent)), expected);
    }
    if (reply) learn(Clock::now() - start);
    return reply;
  }

 private:
  static constexpr auto kLongestWatch = std::chrono::microseconds(250);
  static constexpr auto kSlowLink = std::chrono::microseconds(150);

  std::chrono::microseconds watchTime() const {
    if (typical_ > kSlowLink) return std::chrono::microseconds(0);
    return std::min(kLongestWatch, 2 * typical_ + std::chrono::microseconds(20));
  }
  void learn(Clock::duration took) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(took);
    typical_ += (us - typical_) / 8;
  }

  std::chrono::microseconds typical_{100};
};

// Bounds the discarding of stale replies, so a flood cannot hold a block back.
constexpr int kMaxStaleReplies = 64;

}  // namespace

std::string UploadOutcome::message() const {
  switch (result) {
    case UploadResult::None: return "File successfully transmited.";
    case UploadResult::NoResponse: return "Abort! No response from Client.";
    case UploadResult::ChecksumError: return "Abort! Retried 3 times, but Checksum Error.";
    case UploadResult::BadFile:
    case UploadResult::SocketError: return detail;
  }
  return detail;
}

int upload_progress(std::size_t size, std::size_t acknowledged_blocks) {
  if (size == 0) return 0;
  const double blocks = static_cast<double>(size) / static_cast<double>(link::BLOCK_SIZE);
  return static_cast<int>(std::trunc(100.0 / blocks * static_cast<double>(acknowledged_blocks)));
}

UploadOutcome upload_file(UdpClient& client, const QString& target, const link::UploadKind& kind,
                          const QString& path, const UploadHooks& hooks) {
  std::function<void()> before_read;
  if (kind.pump_before_read) before_read = hooks.pump;
  auto read = read_upload_file(path, kind, before_read);
  if (auto* problem = std::get_if<FileProblem>(&read)) {
    UploadOutcome out;
    out.result = UploadResult::BadFile;
    out.detail = problem->text;
    return out;
  }
  return upload_bytes(client, target, kind, std::get<link::Bytes>(read), hooks);
}

UploadOutcome upload_bytes(UdpClient& client, const QString& target, const link::UploadKind& kind,
                           std::span<const std::uint8_t> file, const UploadHooks& hooks) {
  UploadOutcome out;
  if (file.size() > kind.max_size || file.size() > link::MAX_ANNOUNCED_SIZE) {
    out.result = UploadResult::BadFile;
    out.detail = "Cannot send the " + std::string(kind.name) + ": it has " + std::to_string(file.size()) +
                 " bytes; it must have " + std::string(kind.limit_text) + ".";
    return out;
  }
  const auto progress = [&](int percent) {
    if (hooks.progress) hooks.progress(percent);
  };

  // Without a decoder of the caller's, acknowledgements are read here.
  std::uint16_t own_acked = 0;
  const bool own_decoder = !hooks.decode && !hooks.acked_block;
  const auto decode = [&](const QByteArray& reply) {
    if (!own_decoder) {
      if (hooks.decode) hooks.decode(reply);
      return;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(reply.constData());
    const link::DecodedReply decoded = link::decode_reply(std::span(p, static_cast<std::size_t>(reply.size())));
    if (const auto* ack = std::get_if<link::BlockAckReply>(&decoded)) own_acked = ack->block;
  };
  const auto acked = [&]() -> std::uint16_t {
    if (own_decoder) return own_acked;
    return hooks.acked_block ? hooks.acked_block() : 0;
  };

  const QHostAddress expected(target);
  const std::size_t size = file.size();
  const FineTimerScope fine_timer;  // the 1 ms pauses stay 1 ms on every platform
  try {
    progress(0);
    client.open();
    client.send(target, link::UNIT_PORT, to_qbytes(link::build_announcement(size)));
    // Whatever answers the announcement is dropped unread; no answer is fine.
    (void)receive_reply(client, client.receiveTimeout(), expected);

    BlockReplyWait wait_for_reply;
    std::array<std::uint8_t, link::MAX_BLOCK_PACKET> packet{};
    std::size_t block = 0;           // counted from the upload's first block
    std::size_t summed_blocks = 0;   // blocks whose bytes are in the whole-file sum
    std::uint16_t whole_sum = 0;
    while (block * link::BLOCK_SIZE < size) {
      if (kind.pump_before_each_block && hooks.pump) hooks.pump();
      const std::size_t offset = block * link::BLOCK_SIZE;
      const std::size_t n = std::min(link::BLOCK_SIZE, size - offset);
      const bool last = offset + n == size;
      const auto number = static_cast<std::uint16_t>(kind.first_block + block);
      const link::BlockPacket built = link::write_block_packet(
          packet, kind.block_tag, number, file.subspan(offset, n),
          last ? std::optional<std::uint16_t>(whole_sum) : std::nullopt);
      // A repeated block is counted once, so the whole-file sum stays the
      // plain sum of the file's bytes that the unit checks.
      if (block == summed_blocks) {
        whole_sum = static_cast<std::uint16_t>(whole_sum + built.block_sum);
        ++summed_blocks;
      }

      pause_at_least(kPauseBeforeBlock);
      // Only one packet is ever outstanding, so whatever already waits on the
      // socket answers an earlier one (a duplicated or late acknowledgement).
      // Taken as this block's answer it would shift every later block by one,
      // or pass for the answer to a last block that never arrived.
      for (int stale = 0; stale < kMaxStaleReplies && client.receiveOne(0); ++stale) {
      }
      const QByteArray datagram(reinterpret_cast<const char*>(packet.data()), static_cast<qsizetype>(built.length));
      if (hooks.send_packet) {
        hooks.send_packet(datagram);
      } else {
        client.send(target, link::UNIT_PORT, datagram);
      }
      ++out.packets_sent;

      const std::optional<Datagram> reply = wait_for_reply(client, client.receiveTimeout(), expected);
      if (!reply) {
        out.result = UploadResult::NoResponse;
        break;
      }
      decode(reply->bytes);
      // Any reply to the last block ends the transfer.
      if (last) break;
      if (acked() == number) {
        ++block;
        progress(upload_progress(size, block));
      } else if (++out.retry_count > kMaxRepeats) {
        out.result = UploadResult::ChecksumError;
        break;
      }
    }
  } catch (const SocketError& e) {
    out.result = UploadResult::SocketError;
    out.detail = e.what();
    return out;
  }
  progress(100);
  return out;
}

}  // namespace veltra::net
