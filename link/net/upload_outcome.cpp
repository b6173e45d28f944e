/*
 * Turns an upload's result into the text the operator is shown, and its acknowledged blocks into a
 * progress-bar percentage.
 */
#include "link/net/upload_outcome.h"

#include <cmath>

#include "link/core/block_transfer.h"

namespace veltra::net {

std::string UploadOutcome::message() const {
  switch (result) {
    // "transmited" is misspelt on purpose: it is the text users know; leave it.
    case UploadResult::Succeeded: return "File successfully transmited.";
    case UploadResult::NoResponse: return "Abort! No response from Client.";
    case UploadResult::ChecksumError: return "Abort! Retried 3 times, but Checksum Error.";
    case UploadResult::BadFile:
    case UploadResult::SocketError:
    case UploadResult::OtherUnit: return detail;
  }
  // Reached only for a value outside the enumerators, which also falls back to the detail.
  return detail;
}

int upload_progress(std::size_t size, std::size_t acknowledged_blocks) {
  if (size == 0) return 0;
  const double blocks = static_cast<double>(size) / static_cast<double>(link::kBlockSize);
  // With 256-byte blocks, a 1000-byte file is 3.90625 blocks, so two acknowledged give 100 /
  // 3.90625 * 2 = 51.2, shown as 51.
  return static_cast<int>(std::trunc(100.0 / blocks * static_cast<double>(acknowledged_blocks)));
}

}  // namespace veltra::net
