#include "link/net/uploader.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "link/core/block_transfer.h"
#include "link/core/codes.h"
#include "link/core/reply.h"
#include "link/net/block_exchange.h"
#include "link/net/precise_pause.h"
#include "link/net/request_channel.h"
#include "link/net/upload_file.h"

namespace veltra::net {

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
                          const QString& path, const UploadHooks& hooks, const UploadOptions& options) {
  std::function<void()> before_read;
  if (kind.pump_before_read) before_read = hooks.pump;
  auto read = read_upload_file(path, kind, before_read);
  if (!read) {
    UploadOutcome out;
    out.result = UploadResult::BadFile;
    out.detail = read.error().text;
    return out;
  }
  return upload_bytes(client, target, kind, *read, hooks, options);
}

UploadOutcome upload_bytes(UdpClient& client, const QString& target, const link::UploadKind& kind,
                           std::span<const std::uint8_t> file, const UploadHooks& hooks,
                           const UploadOptions& options) {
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

  BlockExchange::Hooks traffic;
  traffic.send = [&](const QByteArray& packet) {
    if (hooks.send_packet) {
      hooks.send_packet(packet);
    } else {
      client.send(target, link::UNIT_PORT, packet);
    }
  };
  traffic.decode = decode;
  traffic.acked_block = acked;
  if (kind.pump_before_each_block) traffic.before_packet = hooks.pump;

  const std::size_t size = file.size();
  const FineTimerScope fine_timer;  // the 1 ms pauses stay 1 ms on every platform
  const SharedPacing pacing;
  BlockExchange exchange(client, target, options, std::move(traffic));
  const auto counts = [&] {
    out.packets_sent = exchange.packets_sent();
    out.resends = exchange.resends();
  };
  try {
    progress(0);
    client.open();
    exchange.announce(to_qbytes(link::build_announcement(size)));

    std::array<std::uint8_t, link::MAX_BLOCK_PACKET> packet{};
    std::size_t block = 0;           // counted from the upload's first block
    std::size_t summed_blocks = 0;   // blocks whose bytes are in the whole-file sum
    std::uint16_t whole_sum = 0;
    while (block * link::BLOCK_SIZE < size) {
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

      const QByteArray datagram(reinterpret_cast<const char*>(packet.data()), static_cast<qsizetype>(built.length));
      const BlockAnswer answer = exchange.send_block(datagram, number, last);
      if (answer == BlockAnswer::Silent) {
        out.result = UploadResult::NoResponse;
        break;
      }
      if (answer == BlockAnswer::Rejected) {
        // The same block goes again, with the same number and bytes.
        if (++out.retry_count > kMaxRepeats) {
          out.result = UploadResult::ChecksumError;
          break;
        }
        continue;
      }
      if (last) break;
      out.blocks_acknowledged = ++block;
      progress(upload_progress(size, block));
    }
  } catch (const SocketError& e) {
    counts();
    out.result = UploadResult::SocketError;
    out.detail = e.what();
    return out;
  }
  counts();
  progress(100);
  return out;
}

}  // namespace veltra::net
