/*
 * Reads this process's user plus system CPU time through getrusage, and the one-minute load
 * through getloadavg, giving -1 on failure.
 */
#include <sys/resource.h>

#include <cstdlib>

#include "bench/process_cpu.h"

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double one_minute_load() {
  double load[3] = {0, 0, 0};
  return getloadavg(load, 3) < 0 ? -1.0 : load[0];
}
