#pragma once
// A stop request (Ctrl-C, or an output that can no longer be written) that
// every running exchange looks at between steps. The first cause gives the
// exit code.
#include <cstddef>

namespace veltra::cli {

bool stop_requested();
void request_stop();  // async-signal-safe
// An output could not be written: its reader went away (a closed pipe), or
// the write failed otherwise (a full disk). Nobody sees what the run reports
// any more, so it stops as on Ctrl-C.
void request_stop_for_lost_output();
void request_stop_for_output_error();
void clear_stop();
// Ctrl-C asked for the stop, not an output that failed.
bool stopped_by_signal();
// A stop signal (Ctrl-C): requests a stop and says whether one had come
// before, in which case the program quits at once. Async-signal-safe.
bool request_stop_again();

// The exit code of a stopped run, by its first cause: 130 after Ctrl-C, 141
// after an output whose reader went away (what a shell reports for a
// pipeline member whose reader went away, so scripts that already expect it
// from `... | head` keep working), 74 after any other failed write.
int stop_exit_code();

// Counts a write command that has gone out, for the note of a second Ctrl-C.
void count_write_command();

// What the first Ctrl-C prints on standard error.
extern const char kStopNote[];
// Writes what a second Ctrl-C prints (how many write commands had gone out)
// into out and returns its length. Async-signal-safe: no allocation, no locks.
std::size_t quit_note(char* out, std::size_t room);

// Installs the platform's Ctrl-C handling (SIGINT and SIGTERM on POSIX, where
// SIGPIPE is also ignored so that a closed output shows as a failed write; the
// console control handler on Windows): the first requests a stop, a second
// prints the quit note and ends the program at once with exit code 130.
void install_stop_handler();

}  // namespace veltra::cli
