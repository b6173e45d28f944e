/*
 * Waits by polling: wait_until asks its condition before each step until the deadline, then once
 * more after it, and let_pass only steps until its span ends. A step handles Qt events only on the
 * application's thread, then sleeps 2 ms.
 */
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

namespace veltra::tests {
namespace {

// One step of a wait: this thread's events, then a short sleep.
void step() {
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    step();
  }
  // Catches a condition that came true during the last step.
  return done();
}

void let_pass(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) step();
}

}  // namespace veltra::tests
