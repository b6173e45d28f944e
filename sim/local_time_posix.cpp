/*
 * POSIX form of local_time, using the reentrant localtime_r.
 */
#include "sim/local_time.h"

namespace veltra::sim {

std::tm local_time(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace veltra::sim
