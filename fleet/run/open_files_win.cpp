#include "fleet/run/open_files.h"

namespace veltra::fleet {

// Windows sets no per-process limit on sockets that a program could raise.
std::size_t raise_open_files_limit(std::size_t wanted) { return wanted; }

}  // namespace veltra::fleet
