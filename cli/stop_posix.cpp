#include <unistd.h>

#include <csignal>
#include <cstring>

#include "cli/stop.h"

namespace veltra::cli {
namespace {

void write_stderr(const char* text, std::size_t length) {
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, length);
}

[[noreturn]] void quit_now(bool after_ctrl_c) {
  char note[96];
  write_stderr(note, quit_note(note, sizeof note, after_ctrl_c));
  _exit(stop_exit_code());
}

extern "C" void on_interrupt(int) {
  if (request_stop_again()) quit_now(true);
  const char* note = stop_note();
  write_stderr(note, std::strlen(note));
}

// The running exchanges finish the datagram in flight and report; a wait
// for a reply may outlast that, so the grace timer ends the program then.
extern "C" void on_terminate(int) {
  if (request_termination()) quit_now(false);
  alarm(kTerminationGraceSeconds);
}

extern "C" void on_grace_over(int) { quit_now(false); }

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void install_stop_handler() {
  handle(SIGPIPE, SIG_IGN);
  handle(SIGINT, on_interrupt);
  handle(SIGTERM, on_terminate);
  handle(SIGALRM, on_grace_over);
}

}  // namespace veltra::cli
