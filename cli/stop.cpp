/*
 * Holds the process-wide stop state in atomics that signal handlers and the console handler can
 * touch. The first recorded cause wins, except that termination overwrites it, and stop_exit_code
 * maps it to an exit code. While ExchangesRunning objects live, SIGTERM waits for them; quit_note
 * builds the quit-at-once message in a caller's buffer.
 */
#include "cli/stop.h"

#include <atomic>

#include "cli/console.h"

namespace veltra::cli {
namespace {

enum Cause : int { None, Interrupt, Terminate, OutputLost, OutputFailed };

std::atomic<int> g_cause{None};
std::atomic<int> g_signals{0};
std::atomic<int> g_exchanges{0};
std::atomic<bool> g_writing{false};
std::atomic<unsigned long> g_writes{0};
std::atomic<const char*> g_stop_note{nullptr};  // none set: kStopNote
// Handlers reach these from a signal context, where only lock-free atomics may be used, so the
// build fails if any of them would need a lock.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<unsigned long>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free);

void first_cause(Cause cause) {
  int none = None;
  // This succeeds only while the cause is still None, so a later cause never replaces the first
  // one.
  g_cause.compare_exchange_strong(none, cause);
}

// Plain copying only: this runs inside a signal handler.
std::size_t append(char* out, std::size_t at, std::size_t room, const char* text) {
  while (*text != '\0' && at < room) out[at++] = *text++;
  return at;
}

}  // namespace

bool stop_requested() { return g_cause.load() != None; }
void request_stop() { first_cause(Interrupt); }
void request_stop_for_lost_output() { first_cause(OutputLost); }
void request_stop_for_output_error() { first_cause(OutputFailed); }

void clear_stop() {
  g_cause.store(None);
  g_signals.store(0);
  g_writing.store(false);
  g_writes.store(0);
  g_stop_note.store(nullptr);
}

bool stopped_by_signal() {
  const int cause = g_cause.load();
  return cause == Interrupt || cause == Terminate;
}

bool request_stop_again() {
  // fetch_add returns the count from before this signal, so the first Ctrl-C sees 0 and only a
  // later one returns true.
  const bool again = g_signals.fetch_add(1) > 0;
  first_cause(Interrupt);
  return again;
}

bool request_termination() {
  const bool again = g_signals.fetch_add(1) > 0;
  // A plain store, so SIGTERM replaces an earlier Ctrl-C or output cause and the exit code reports
  // termination.
  g_cause.store(Terminate);
  return again || g_exchanges.load() == 0;
}

ExchangesRunning::ExchangesRunning() { g_exchanges.fetch_add(1); }
ExchangesRunning::~ExchangesRunning() { g_exchanges.fetch_sub(1); }

int stop_exit_code() {
  switch (g_cause.load()) {
    case Terminate: return kExitTerminated;
    case OutputLost: return kExitOutputLost;
    case OutputFailed: return kExitOutputFailed;
    default: return kExitInterrupted;
  }
}

void note_command_writes() { g_writing.store(true); }
void count_write_command() { g_writes.fetch_add(1); }

const char kStopNote[] = "\nveltra: stopping: no new exchange starts; press Ctrl-C again to quit at once\n";
const char kUploadStopNote[] = "\nveltra: stopping: the uploads under way are cut off now and no new one starts\n";

const char* stop_note() {
  const char* note = g_stop_note.load();
  return note ? note : kStopNote;
}

void set_stop_note(const char* note) { g_stop_note.store(note); }

std::size_t quit_note(char* out, std::size_t room, bool after_ctrl_c) {
  std::size_t at = append(out, 0, room, after_ctrl_c ? "\nveltra: quit at once" : "veltra: quit at once");
  if (!g_writing.load()) return append(out, at, room, "\n");
  const unsigned long writes = g_writes.load();
  char digits[24];
  // Digits are filled from the end of the buffer backward, so 105 ends as "105" starting at digits
  // + first; the do loop still writes a single '0' when writes is 0.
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
