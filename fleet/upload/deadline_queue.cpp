/*
 * Keeps each slot's deadline in a binary min-heap of (time, slot) pairs, with position_ giving
 * each slot's heap index so set and erase reach an entry without searching. Every move of an entry
 * goes through place, which updates both arrays together.
 */
#include "fleet/upload/deadline_queue.h"

namespace veltra::fleet {

void DeadlineQueue::place(std::size_t at, std::pair<Time, std::size_t> entry) {
  position_[entry.second] = at;
  heap_[at] = entry;
}

// The entry is held aside while each later parent shifts down into the hole; from index 5 the
// parent is (5-1)/2 = 2.
void DeadlineQueue::sift_up(std::size_t at) {
  const auto entry = heap_[at];
  while (at > 0) {
    const std::size_t parent = (at - 1) / 2;
    if (!(entry.first < heap_[parent].first)) break;
    place(at, heap_[parent]);
    at = parent;
  }
  place(at, entry);
}

void DeadlineQueue::sift_down(std::size_t at) {
  const auto entry = heap_[at];
  const std::size_t n = heap_.size();
  for (;;) {
    std::size_t child = 2 * at + 1;
    if (child >= n) break;
    if (child + 1 < n && heap_[child + 1].first < heap_[child].first) ++child;
    if (!(heap_[child].first < entry.first)) break;
    place(at, heap_[child]);
    at = child;
  }
  place(at, entry);
}

void DeadlineQueue::set(std::size_t slot, Time when) {
  // Growing with kAbsent lets slots arrive in any order.
  if (slot >= position_.size()) position_.resize(slot + 1, kAbsent);
  const std::size_t at = position_[slot];
  if (at == kAbsent) {
    heap_.emplace_back(when, slot);
    sift_up(heap_.size() - 1);
    return;
  }
  const Time before = heap_[at].first;
  heap_[at].first = when;
  if (when < before) {
    sift_up(at);
  } else {
    sift_down(at);
  }
}

void DeadlineQueue::erase(std::size_t slot) {
  if (slot >= position_.size() || position_[slot] == kAbsent) return;
  const std::size_t at = position_[slot];
  position_[slot] = kAbsent;
  const auto moved = heap_.back();
  heap_.pop_back();
  if (at == heap_.size()) return;
  place(at, moved);
  // The entry from the end may belong above or below its new place.
  sift_up(at);
  // Reads the entry's index afresh, since sift_up may have moved it.
  sift_down(position_[moved.second]);
}

}  // namespace veltra::fleet
