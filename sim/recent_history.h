#pragma once
// The most recent entries of an endless stream (datagrams, finished uploads),
// so a unit that serves for days holds a bounded amount of memory. Entries
// carry their payload in a `bytes` member, which the byte budget counts.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace veltra::sim {

struct HistoryLimits {
  std::size_t entries;
  std::size_t bytes;  // payload bytes over all kept entries
};

template <class T>
class RecentHistory {
 public:
  explicit RecentHistory(HistoryLimits limits) : limits_(limits) {}

  // Drops the oldest entries until both limits hold again. The newest entry
  // is always kept, even one larger than the byte budget on its own, so the
  // last upload can be looked at whatever its size; only a history of no
  // entries at all keeps none (and callers can skip making them).
  void push_back(T entry) {
    ++added_;
    if (!keeps_any()) return;
    bytes_ += entry.bytes.size();
    entries_.push_back(std::move(entry));
    while (entries_.size() > 1 && (entries_.size() > limits_.entries || bytes_ > limits_.bytes)) {
      bytes_ -= entries_.front().bytes.size();
      entries_.pop_front();
    }
  }

  void clear() {
    entries_.clear();
    bytes_ = 0;
  }

  bool keeps_any() const { return limits_.entries > 0; }

  // Entries ever added, kept or not.
  std::uint64_t added() const { return added_; }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const T& operator[](std::size_t i) const { return entries_[i]; }
  const T& back() const { return entries_.back(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  HistoryLimits limits_;
  std::deque<T> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t added_ = 0;
};

}  // namespace veltra::sim
