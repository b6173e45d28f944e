#include "cli/stop.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <unistd.h>

#include "cli/console.h"

namespace veltra::cli {
namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_output_lost{false};
std::atomic<int> g_signals{0};
std::atomic<unsigned long> g_writes{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<unsigned long>::is_always_lock_free);

void write_stderr(const char* text, std::size_t length) {
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, length);
}

// Only write() and plain code: this runs inside the signal handler.
void say_quitting() {
  const unsigned long writes = g_writes.load();
  char digits[24];
  std::size_t first = sizeof digits;
  unsigned long rest = writes;
  do {
    digits[--first] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  static const char head[] = "\nveltra: quit at once; ";
  static const char one[] = " write command had gone out\n";
  static const char many[] = " write commands had gone out\n";
  write_stderr(head, sizeof head - 1);
  write_stderr(digits + first, sizeof digits - first);
  if (writes == 1) {
    write_stderr(one, sizeof one - 1);
  } else {
    write_stderr(many, sizeof many - 1);
  }
}

extern "C" void on_stop_signal(int) {
  if (g_signals.fetch_add(1) > 0) {
    say_quitting();
    _exit(kExitInterrupted);
  }
  g_stop.store(true);
  static const char note[] = "\nveltra: stopping: no new exchange starts; press Ctrl-C again to quit at once\n";
  write_stderr(note, sizeof note - 1);
}

}  // namespace

bool stop_requested() { return g_stop.load(); }
void request_stop() { g_stop.store(true); }

void request_stop_for_lost_output() {
  if (!g_stop.exchange(true)) g_output_lost.store(true);
}

void clear_stop() {
  g_stop.store(false);
  g_output_lost.store(false);
  g_signals.store(0);
  g_writes.store(0);
}

int stop_exit_code() { return g_output_lost.load() ? kExitOutputLost : kExitInterrupted; }

void count_write_command() { g_writes.fetch_add(1); }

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
