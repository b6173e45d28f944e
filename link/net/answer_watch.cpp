#include "link/net/answer_watch.h"

#include <algorithm>

namespace veltra::net {
namespace {

constexpr unsigned kSlowLinkWatchedEvery = 16;

}  // namespace

std::chrono::microseconds AnswerWatch::next() {
  if (typical_ > kSlowLink) {
    if (++slow_blocks_ % kSlowLinkWatchedEvery != 0) return std::chrono::microseconds(0);
    return kLongest;
  }
  slow_blocks_ = 0;
  return std::min(kLongest, 2 * typical_ + std::chrono::microseconds(20));
}

// An answer later than the longest watch counts as that long: one that was
// only held up (a descheduled thread, a busy unit) would otherwise switch the
// watch off for a fast link, while a slow link still goes above kSlowLink.
void AnswerWatch::answered(std::chrono::microseconds after) { typical_ += (std::min(after, kLongest) - typical_) / 8; }

}  // namespace veltra::net
