#pragma once
// Sends one file to a unit in acknowledged blocks: the announcement, then one
// block packet at a time, each waiting for the unit's acknowledgement. Knows
// nothing of windows; the caller supplies what happens around it through
// hooks. The rules of the transfer live in UploadSession (upload_session.h);
// upload_bytes drives one session over a blocking client on the caller's
// thread, as the settings dialog needs it, and the fleet's upload engine
// drives many from one thread.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "link/core/bytes.h"
#include "link/core/upload_kind.h"
#include "link/net/udp_client.h"

namespace veltra::net {

enum class UploadResult {
  None,           // every block went out and the last one was answered
  NoResponse,     // a block got no reply within the receive timeout
  ChecksumError,  // the fourth block reply that named another block
  BadFile,        // missing, unreadable or outside the size limit: nothing sent
  SocketError,    // the socket layer failed while sending or waiting
};

struct UploadOutcome {
  UploadResult result = UploadResult::None;
  std::string detail;           // BadFile: the reason; SocketError: the socket layer's text
  std::int32_t retry_count = 0;  // block replies that named another block
  std::size_t packets_sent = 0;  // block packets, repeats and resends included
  std::size_t resends = 0;       // copies sent again after silence, announcements included
  // Blocks the unit acknowledged with their own number, in order (the reply
  // to the last block is not compared, so a success counts one fewer).
  std::size_t blocks_acknowledged = 0;

  // What the operator is told: one of the three fixed texts, or the detail.
  std::string message() const;
};

struct UploadHooks {
  // Lets the window handle its pending messages; called where the kind says.
  std::function<void()> pump;
  // The progress bar's new value, 0 to 100.
  std::function<void(int percent)> progress;
  // Every reply to a block packet goes here (the reply decoder), and
  // acked_block then reads the number the decoder stored. Leave both empty to
  // have block acknowledgements decoded here.
  std::function<void(const QByteArray& reply)> decode;
  std::function<std::uint16_t()> acked_block;
  // Sends one block packet; empty = through the client to the target.
  std::function<void(const QByteArray& packet)> send_packet;
};

inline constexpr std::int32_t kMaxRepeats = 3;
inline constexpr auto kPauseBeforeBlock = std::chrono::milliseconds(1);
// How long a reply naming another block is given to be followed by one naming
// the block just sent; see UploadSession for why.
inline constexpr auto kStaleGrace = std::chrono::milliseconds(20);
inline constexpr auto kMinResendWait = std::chrono::milliseconds(2);

struct UploadOptions {
  // A block (or the announcement) that meets silence is sent again, the same
  // bytes, up to this many times in a row before the upload ends "no
  // response". 0: the first block without a reply ends the upload.
  int resends = 0;
  // The shortest wait before sending again; above it the wait follows the
  // unit's round trips.
  std::chrono::milliseconds min_resend_wait = kMinResendWait;
};

// Reads the file and uploads it. A file that is missing, unreadable or
// outside the kind's limit ends with BadFile before anything is sent.
UploadOutcome upload_file(UdpClient& client, const QString& target, const link::UploadKind& kind,
                          const QString& path, const UploadHooks& hooks, const UploadOptions& options = {});

// Uploads bytes already in memory (at most the announcement's 24-bit size).
UploadOutcome upload_bytes(UdpClient& client, const QString& target, const link::UploadKind& kind,
                           std::span<const std::uint8_t> file, const UploadHooks& hooks,
                           const UploadOptions& options = {});

// The bar value after k of the file's blocks were acknowledged: 100 / (size /
// 256) * k in floating point, truncated.
int upload_progress(std::size_t size, std::size_t acknowledged_blocks);

}  // namespace veltra::net
