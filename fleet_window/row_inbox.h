#pragma once
// Where a run's worker threads leave their row updates for the window. A
// post from any thread only appends under a lock; the first post after a
// delivery queues one wake-up to the window's thread, whose timer then hands
// everything that arrived meanwhile to the table in one batch. So a thousand
// units reporting at once cost the interface thread a few batches a second,
// and a worker never waits for the interface.
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "fleet_window/unit_row.h"

namespace veltra::fleet_window {

class RowInbox : public QObject {
  Q_OBJECT
 public:
  using Sink = std::function<void(std::vector<RowUpdate>)>;
  // sink runs on the inbox's thread, at most once per interval.
  RowInbox(int intervalMs, Sink sink, QObject* parent = nullptr);

  // From any thread.
  void post(RowUpdate update);
  void post(std::vector<RowUpdate> updates);

  // On the inbox's thread: hands over what is waiting now (a run's end shows
  // every unit's last state before its summary).
  void flush();

  // Batches handed over so far, and the longest time the table took over
  // one, for the benchmark and tests.
  int batches() const { return batches_; }
  double longestBatchMs() const { return longestBatchMs_; }

 private:
  void arm();  // with the lock held

  Sink sink_;
  QTimer timer_;
  QMutex mutex_;
  std::vector<RowUpdate> pending_;
  bool armed_ = false;
  int batches_ = 0;
  double longestBatchMs_ = 0;
};

}  // namespace veltra::fleet_window
