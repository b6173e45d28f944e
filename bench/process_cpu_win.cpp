#include <windows.h>

#include "bench/process_cpu.h"

double process_cpu_seconds() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  const auto hundred_ns = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (hundred_ns(kernel) + hundred_ns(user)) / 1e7;
}

// Windows keeps no load average.
double one_minute_load() { return -1.0; }
