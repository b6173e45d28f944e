#pragma once
// What an upload may be told beyond its file, and the fixed times of its
// rules.
#include <chrono>
#include <cstdint>
#include <optional>

#include "link/core/bytes.h"

namespace veltra::net {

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
  // The number of the unit's latest acknowledgement before this upload. A
  // block counts as acknowledged when the number after its answer is its
  // own, and an answer that is no acknowledgement leaves the number as it
  // was; the window keeps the number from one upload to the next.
  std::uint16_t acked_before = 0;
};

// Which unit an upload goes to. Asked before the announcement: the unit's
// MAC, read as any setting is read. With an expected MAC, another unit at the
// address ends the upload before anything of the file goes out.
struct IdentityCheck {
  std::optional<link::Mac> expected;  // nothing: any unit, its MAC only noted
};

}  // namespace veltra::net
