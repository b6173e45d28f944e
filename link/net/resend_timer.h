#pragma once
// How long to wait for an answer before sending a datagram again, learnt from
// the round trips of the exchange the way TCP's retransmission timer learns
// it: a smoothed round trip plus four times its smoothed deviation, kept
// between a floor and a ceiling. The floor rides over the scheduling noise of
// a busy machine, so a late answer is rarely mistaken for a lost one; the
// ceiling is the receive timeout, the longest a unit is ever given.
//
// Until a round trip has been measured the wait is the ceiling: nothing is
// known of the link yet, and a unit that is slow to answer its first datagram
// is not flooded with copies.
#include <chrono>

namespace veltra::net {

class ResendTimer {
 public:
  ResendTimer(std::chrono::microseconds floor, std::chrono::microseconds ceiling);

  // A round trip of a datagram that went out once. The answer to a datagram
  // sent twice may answer either copy, so callers leave those out.
  void learn(std::chrono::microseconds round_trip);

  std::chrono::microseconds wait() const;

 private:
  std::chrono::microseconds floor_;
  std::chrono::microseconds ceiling_;
  bool measured_ = false;
  std::chrono::microseconds smoothed_{0};
  std::chrono::microseconds deviation_{0};
};

}  // namespace veltra::net
