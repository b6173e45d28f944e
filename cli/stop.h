#pragma once
// A stop request (Ctrl-C) that every running exchange looks at between steps.
namespace veltra::cli {

bool stop_requested();
void request_stop();  // async-signal-safe
void clear_stop();
// Requests a stop and says whether one had been requested already (the
// second Ctrl-C quits at once). Async-signal-safe.
bool request_stop_again();

// What the first Ctrl-C prints on standard error.
extern const char kStopNote[];

// Installs the platform's Ctrl-C handling (SIGINT and SIGTERM on POSIX, the
// console control handler on Windows): the first requests a stop, a second
// ends the program at once with exit code 130.
void install_stop_handler();

}  // namespace veltra::cli
