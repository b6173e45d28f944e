// veltra-sim: a simulated unit to point the setup tool at.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <pthread.h>

#include "sim/sim_unit.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = veltra::sim::parse_args(args);
  if (parsed.help) {
    std::fputs(veltra::sim::usage_text().c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "veltra-sim: %s\n\n%s", parsed.error.c_str(), veltra::sim::usage_text().c_str());
    return 2;
  }

  // The signals are taken synchronously by this thread only; the serving
  // thread inherits the mask, so a stop is always an orderly one.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  QCoreApplication app(argc, argv);
  veltra::sim::SimUnit unit(parsed.config);
  std::string error;
  if (!unit.start(&error)) {
    std::fprintf(stderr, "veltra-sim: cannot listen on %s:%u: %s\n", parsed.config.address.c_str(),
                 static_cast<unsigned>(parsed.config.port), error.c_str());
    return 1;
  }
  std::fprintf(stderr, "veltra-sim: listening on %s:%u\n", parsed.config.address.c_str(),
               static_cast<unsigned>(unit.port()));

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  unit.stop();
  std::fprintf(stderr, "veltra-sim: stopped by signal %d\n", signal_number);
  return 0;
}
