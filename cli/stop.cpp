#include "cli/stop.h"

#include <atomic>

#include "cli/console.h"

namespace veltra::cli {
namespace {

enum Cause : int { kNone, kInterrupt, kTerminate, kOutputLost, kOutputFailed };

std::atomic<int> g_cause{kNone};
std::atomic<int> g_signals{0};
std::atomic<int> g_exchanges{0};
std::atomic<bool> g_writing{false};
std::atomic<unsigned long> g_writes{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<unsigned long>::is_always_lock_free);

void first_cause(Cause cause) {
  int none = kNone;
  g_cause.compare_exchange_strong(none, cause);
}

// Plain copying only: this runs inside a signal handler.
std::size_t append(char* out, std::size_t at, std::size_t room, const char* text) {
  while (*text != '\0' && at < room) out[at++] = *text++;
  return at;
}

}  // namespace

bool stop_requested() { return g_cause.load() != kNone; }
void request_stop() { first_cause(kInterrupt); }
void request_stop_for_lost_output() { first_cause(kOutputLost); }
void request_stop_for_output_error() { first_cause(kOutputFailed); }

void clear_stop() {
  g_cause.store(kNone);
  g_signals.store(0);
  g_writing.store(false);
  g_writes.store(0);
}

bool stopped_by_signal() {
  const int cause = g_cause.load();
  return cause == kInterrupt || cause == kTerminate;
}

bool request_stop_again() {
  const bool again = g_signals.fetch_add(1) > 0;
  first_cause(kInterrupt);
  return again;
}

bool request_termination() {
  const bool again = g_signals.fetch_add(1) > 0;
  g_cause.store(kTerminate);
  return again || g_exchanges.load() == 0;
}

ExchangesRunning::ExchangesRunning() { g_exchanges.fetch_add(1); }
ExchangesRunning::~ExchangesRunning() { g_exchanges.fetch_sub(1); }

int stop_exit_code() {
  switch (g_cause.load()) {
    case kTerminate: return kExitTerminated;
    case kOutputLost: return kExitOutputLost;
    case kOutputFailed: return kExitOutputFailed;
    default: return kExitInterrupted;
  }
}

void note_command_writes() { g_writing.store(true); }
void count_write_command() { g_writes.fetch_add(1); }

const char kStopNote[] = "\nveltra: stopping: no new exchange starts; press Ctrl-C again to quit at once\n";

std::size_t quit_note(char* out, std::size_t room, bool afterCtrlC) {
  std::size_t at = append(out, 0, room, afterCtrlC ? "\nveltra: quit at once" : "veltra: quit at once");
  if (!g_writing.load()) return append(out, at, room, "\n");
  const unsigned long writes = g_writes.load();
  char digits[24];
  std::size_t first = sizeof digits - 1;
  digits[first] = '\0';
  unsigned long rest = writes;
  do {
    digits[--first] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  at = append(out, at, room, "; ");
  at = append(out, at, room, digits + first);
  return append(out, at, room, writes == 1 ? " write command had gone out\n" : " write commands had gone out\n");
}

}  // namespace veltra::cli
