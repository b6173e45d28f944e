#pragma once
// The broken-down local time of a moment, thread-safe on every platform.
#include <ctime>

namespace veltra::sim {

std::tm local_time(std::time_t seconds);

}  // namespace veltra::sim
