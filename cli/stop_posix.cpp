#include <unistd.h>

#include <csignal>
#include <cstring>

#include "cli/console.h"
#include "cli/stop.h"

namespace veltra::cli {
namespace {

void write_stderr(const char* text, std::size_t length) {
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, length);
}

extern "C" void on_stop_signal(int) {
  if (request_stop_again()) {
    char note[96];
    write_stderr(note, quit_note(note, sizeof note));
    _exit(kExitInterrupted);
  }
  write_stderr(kStopNote, std::strlen(kStopNote));
}

}  // namespace

void install_stop_handler() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace veltra::cli
