#include <pthread.h>

#include <csignal>

#include "sim/stop_wait.h"

namespace veltra::sim {
namespace {

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

// The signals are blocked here and taken synchronously by sigwait; the
// serving threads inherit the mask.
void prepare_stop_wait() {
  const sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::string wait_for_stop() {
  const sigset_t set = stop_signals();
  int signal_number = 0;
  sigwait(&set, &signal_number);
  return "signal " + std::to_string(signal_number);
}

}  // namespace veltra::sim
