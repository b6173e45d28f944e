#include "cli/stop.h"

#include <atomic>

#include "cli/console.h"

namespace veltra::cli {
namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_output_lost{false};
std::atomic<int> g_signals{0};
std::atomic<unsigned long> g_writes{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<unsigned long>::is_always_lock_free);

// Plain copying only: this runs inside a signal handler.
std::size_t append(char* out, std::size_t at, std::size_t room, const char* text) {
  while (*text != '\0' && at < room) out[at++] = *text++;
  return at;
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

bool request_stop_again() {
  const bool again = g_signals.fetch_add(1) > 0;
  g_stop.store(true);
  return again;
}

int stop_exit_code() { return g_output_lost.load() ? kExitOutputLost : kExitInterrupted; }

void count_write_command() { g_writes.fetch_add(1); }

const char kStopNote[] = "\nveltra: stopping: no new exchange starts; press Ctrl-C again to quit at once\n";

std::size_t quit_note(char* out, std::size_t room) {
  const unsigned long writes = g_writes.load();
  char digits[24];
  std::size_t first = sizeof digits - 1;
  digits[first] = '\0';
  unsigned long rest = writes;
  do {
    digits[--first] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  std::size_t at = append(out, 0, room, "\nveltra: quit at once; ");
  at = append(out, at, room, digits + first);
  return append(out, at, room, writes == 1 ? " write command had gone out\n" : " write commands had gone out\n");
}

}  // namespace veltra::cli
