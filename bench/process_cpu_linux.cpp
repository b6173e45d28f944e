#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/process_cpu.h"

namespace {

double seconds_of(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

double process_cpu_seconds() { return seconds_of(RUSAGE_SELF); }

double ended_children_cpu_seconds() { return seconds_of(RUSAGE_CHILDREN); }

// Fields 14 and 15 of the kernel's account of the process: user and system
// time in clock ticks. The name in field 2 may hold blanks, so the count
// starts after its closing parenthesis.
double process_cpu_seconds(long long pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return -1.0;
  char text[1024] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const std::string stat(text, n);
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1.0;
  unsigned long long user = 0, system = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) !=
      2)
    return -1.0;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double one_minute_load() {
  double load[3] = {0, 0, 0};
  return getloadavg(load, 3) < 0 ? -1.0 : load[0];
}
