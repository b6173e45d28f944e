/*
 * Reads CPU time through GetProcessTimes, whose kernel and user FILETIMEs count 100 ns units, so
 * their sum over 1e7 gives seconds; a failed query gives -1.
 */
#include <windows.h>

#include <algorithm>

#include "bench/process_cpu.h"

namespace {

double seconds_of(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1.0;
  const auto hundred_ns = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (hundred_ns(kernel) + hundred_ns(user)) / 1e7;
}

}  // namespace

// A failed query on this process reports zero rather than -1.
double process_cpu_seconds() { return std::max(0.0, seconds_of(GetCurrentProcess())); }

double process_cpu_seconds(long long pid) {
  // Asks only for limited query rights, and closes the handle after its one reading.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return -1.0;
  const double seconds = seconds_of(process);
  CloseHandle(process);
  return seconds;
}

// Windows keeps no account of ended children.
double ended_children_cpu_seconds() { return -1.0; }

// Windows keeps no load average.
double one_minute_load() { return -1.0; }
