#pragma once
// How veltra-sim waits for its end: Ctrl-C or a termination request, taken
// by the main thread only, so that a stop is always an orderly one.
#include <string>

namespace veltra::sim {

// Call before any other thread starts, so that every thread inherits it.
void prepare_stop_wait();
// Blocks until a stop is asked for; says what asked ("signal 15").
std::string wait_for_stop();

}  // namespace veltra::sim
