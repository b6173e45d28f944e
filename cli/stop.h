#pragma once
// A stop request that every running exchange looks at between steps: Ctrl-C,
// or an output that can no longer be written.
namespace veltra::cli {

bool stop_requested();
void request_stop();  // async-signal-safe
// An output could not be written (its reader went away, or it was closed):
// nobody reads what the run reports any more, so it stops as on Ctrl-C.
void request_stop_for_lost_output();
void clear_stop();

// The exit code of a stopped run: 130 after Ctrl-C, 141 after a lost output
// (what a shell reports for a pipeline member whose reader went away, so
// scripts that already expect it from `... | head` keep working).
int stop_exit_code();

// Counts a write command that has gone out, for the note of a second Ctrl-C.
void count_write_command();

// Ignores SIGPIPE, so a closed output shows as a failed write rather than
// ending the program between two write commands, and installs a SIGINT/SIGTERM
// handler that requests a stop; a second signal ends the program at once,
// saying how many write commands had gone out.
void install_stop_handler();

}  // namespace veltra::cli
