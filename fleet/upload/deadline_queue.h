#pragma once
// The one timer of the upload engine: every unit's next deadline (the end of
// its pause, of its wait for an answer, of its grace) in one binary heap that
// knows where each unit sits, so a deadline moves or goes in O(log units)
// and the earliest is always at hand.
#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

namespace veltra::fleet {

class DeadlineQueue {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // Sets the deadline of unit `slot`, replacing the one it had.
  void set(std::size_t slot, Time when);
  // The unit has no deadline any more.
  void erase(std::size_t slot);

  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  // The earliest deadline and its unit; the queue must not be empty.
  Time earliest() const { return heap_.front().first; }
  std::size_t earliest_slot() const { return heap_.front().second; }

 private:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  void place(std::size_t at, std::pair<Time, std::size_t> entry);
  void sift_up(std::size_t at);
  void sift_down(std::size_t at);

  std::vector<std::pair<Time, std::size_t>> heap_;
  std::vector<std::size_t> position_;  // by slot: where it sits in heap_, or kAbsent
};

}  // namespace veltra::fleet
