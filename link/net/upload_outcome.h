#pragma once
// How one upload ended, as the operator is told it, with the counters the
// command line prints. Plain data: the blocking upload and the fleet's upload
// engine both end with one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/core/bytes.h"

namespace veltra::net {

enum class UploadResult {
  Succeeded,      // every block went out and the last one was answered
  NoResponse,     // a block got no reply within the receive timeout
  ChecksumError,  // the fourth block reply that named another block
  BadFile,        // missing, unreadable or outside the size limit: nothing sent
  SocketError,    // the socket layer failed while sending or waiting
  OtherUnit,      // another unit than the one expected answered its MAC: nothing of the file sent
};

struct UploadOutcome {
  UploadResult result = UploadResult::Succeeded;  // final once the upload has ended
  std::string detail;                             // BadFile: the reason; SocketError: the socket layer's text
  std::int32_t retry_count = 0;                   // block replies that named another block
  std::size_t packets_sent = 0;                   // block packets, repeats and resends included
  std::size_t resends = 0;                        // copies sent again after silence, announcements included
  // Blocks the unit acknowledged with their own number, in order (the reply
  // to the last block is not compared, so a success counts one fewer).
  std::size_t blocks_acknowledged = 0;
  // The number of the latest acknowledgement the upload read, or the one it
  // started from (UploadOptions::acked_before) when none came.
  std::uint16_t acked_block = 0;
  // The MAC the unit answered with, when the upload asked it first; and the
  // one it had to be (OtherUnit: they differ).
  std::optional<link::Mac> mac;
  std::optional<link::Mac> expected_mac;

  // What the operator is told: one of the three fixed texts, or the detail.
  std::string message() const;
};

// The bar value after k of the file's blocks were acknowledged: 100 / (size /
// 256) * k in floating point, truncated.
int upload_progress(std::size_t size, std::size_t acknowledged_blocks);

}  // namespace veltra::net
