#include <unistd.h>

#include <csignal>
#include <cstring>

#include "cli/stop.h"

namespace veltra::cli {
namespace {

extern "C" void on_stop_signal(int) {
  if (request_stop_again()) _exit(130);
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kStopNote, std::strlen(kStopNote));
}

}  // namespace

void install_stop_handler() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace veltra::cli
