/*
 * Gathers row updates posted from any thread under the mutex and hands them to the sink in batches
 * on the inbox's thread: post appends and arms once, the queued call starts the single-shot timer,
 * and its timeout runs flush, which swaps the batch out and times the sink.
 */
#include "fleet_window/row_inbox.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>

namespace veltra::fleet_window {

RowInbox::RowInbox(int intervalMs, Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {
  timer_.setSingleShot(true);
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, &RowInbox::flush);
}

void RowInbox::post(RowUpdate update) {
  QMutexLocker lock(&mutex_);
  pending_.push_back(std::move(update));
  arm();
}

void RowInbox::post(std::vector<RowUpdate> updates) {
  if (updates.empty()) return;
  QMutexLocker lock(&mutex_);
  // An empty queue takes the posted vector whole, instead of moving its updates over one by one.
  if (pending_.empty()) {
    pending_ = std::move(updates);
  } else {
    pending_.insert(pending_.end(), std::make_move_iterator(updates.begin()), std::make_move_iterator(updates.end()));
  }
  arm();
}

void RowInbox::arm() {
  if (armed_) return;
  armed_ = true;
  // The timer belongs to the inbox's thread: start it there.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!timer_.isActive()) timer_.start();
      },
      Qt::QueuedConnection);
}

void RowInbox::flush() {
  std::vector<RowUpdate> batch;
  {
    QMutexLocker lock(&mutex_);
    batch.swap(pending_);
    // Cleared under the same lock as the swap, so a post arriving afterwards queues a new wake-up
    // rather than leaving its update waiting.
    armed_ = false;
  }
  timer_.stop();
  if (batch.empty()) return;
  ++batches_;
  QElapsedTimer took;
  took.start();
  sink_(std::move(batch));
  longestBatchMs_ = std::max(longestBatchMs_, static_cast<double>(took.nsecsElapsed()) / 1e6);
}

}  // namespace veltra::fleet_window
