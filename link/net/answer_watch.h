#pragma once
// How long a driver watches its socket without sleeping for the answer to a
// block packet before it blocks in a wait. A thread blocked in a wait wakes
// tens of microseconds after the datagram lands (far later on a busy
// machine, where it must win a core back, and some 150 us later under wine);
// on loopback or a LAN the answer comes sooner than that, so a short watch
// saves most of a round trip per block. The watch lasts about twice the
// answers seen so far. A slow link, where it would only burn the CPU, is
// not watched, but every 16th block is, so that a link that only looked
// slow (its answers read late, after a wait) is noticed when it is fast.
#include <chrono>

namespace veltra::net {

class AnswerWatch {
 public:
  static constexpr std::chrono::microseconds kLongest{250};
  static constexpr std::chrono::microseconds kSlowLink{150};

  // The watch for the next answer (zero: none).
  std::chrono::microseconds next();
  // An answer came this long after its packet left.
  void answered(std::chrono::microseconds after);

 private:
  std::chrono::microseconds typical_{100};
  unsigned slow_blocks_ = 0;
};

}  // namespace veltra::net
