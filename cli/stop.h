#pragma once
// A stop request that every running exchange looks at between steps. It
// comes from Ctrl-C, from SIGTERM (or a console closed on Windows), or from
// an output that can no longer be written; the first cause gives the exit
// code.
#include <cstddef>

namespace veltra::cli {

bool stop_requested();
void request_stop();  // as by Ctrl-C; async-signal-safe
// An output could not be written: its reader went away (a closed pipe), or
// the write failed otherwise (a full disk). Nobody sees what the run reports
// any more, so it stops as on Ctrl-C.
void request_stop_for_lost_output();
void request_stop_for_output_error();
void clear_stop();
// Ctrl-C or SIGTERM asked for the stop: not merely an output that failed.
bool stopped_by_signal();

// A stop signal (Ctrl-C): requests a stop and says whether a signal had come
// before, in which case the program quits at once. Async-signal-safe.
bool request_stop_again();
// SIGTERM: requests a stop that wins over any other cause, and says whether
// the program quits at once: always, unless exchanges are running that stop
// between two steps and report what they did (and no signal came before).
// Async-signal-safe.
bool request_termination();
// How long exchanges get after SIGTERM to finish their step and report,
// before the program quits at once all the same.
inline constexpr unsigned kTerminationGraceSeconds = 2;

// While one lives, the running exchanges stop between their steps on request
// (the fleet runner, discovery): SIGTERM lets them finish and report.
class ExchangesRunning {
 public:
  ExchangesRunning();
  ~ExchangesRunning();
  ExchangesRunning(const ExchangesRunning&) = delete;
  ExchangesRunning& operator=(const ExchangesRunning&) = delete;
};

// The exit code of a stopped run, by the stop's first cause: 130 after
// Ctrl-C, 143 after SIGTERM, 141 after an output whose reader went away
// (what a shell reports for a pipeline member whose reader went away, so
// scripts that already expect it from `... | head` keep working), 74 after
// any other failed write.
int stop_exit_code();

// The command writes settings to units (set, import): what it says when it
// quits at once counts the write commands that had gone out.
void note_command_writes();
// Counts a write command that has gone out.
void count_write_command();

// What the first Ctrl-C prints on standard error: what a stop does to the
// command under way. Exchanges stop between two steps; an upload's transfers
// are cut off at once.
extern const char kStopNote[];
extern const char kUploadStopNote[];
const char* stop_note();
// The note the first Ctrl-C prints from now on; clear_stop() sets kStopNote again.
void set_stop_note(const char* note);
// Writes what quitting at once prints (for a command that writes, how many
// write commands had gone out) into out and returns its length. after_ctrl_c
// starts it on a new line, after the ^C the terminal shows.
// Async-signal-safe: no allocation, no locks.
std::size_t quit_note(char* out, std::size_t room, bool after_ctrl_c);

// Installs the platform's handling (POSIX: SIGINT, SIGTERM and its grace
// timer, SIGPIPE ignored so that a closed output shows as a failed write;
// Windows: the console control handler). Ctrl-C: the first requests a stop,
// a second prints the quit note and ends the program at once with 130.
// SIGTERM ends it at once with 143, or after the running exchanges' step.
void install_stop_handler();

}  // namespace veltra::cli
