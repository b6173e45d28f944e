#include "sim/local_time.h"

namespace veltra::sim {

// localtime_s: the Windows C runtime's thread-safe form, arguments swapped.
std::tm local_time(std::time_t seconds) {
  std::tm local{};
  localtime_s(&local, &seconds);
  return local;
}

}  // namespace veltra::sim
