#pragma once
// A stop request (Ctrl-C) that every running exchange looks at between steps.
namespace veltra::cli {

bool stop_requested();
void request_stop();  // async-signal-safe
void clear_stop();

// Installs a SIGINT/SIGTERM handler that requests a stop; a second signal
// ends the program at once.
void install_stop_handler();

}  // namespace veltra::cli
