#pragma once
// How many files and sockets the process may hold open at once.
#include <cstddef>

namespace veltra::fleet {

// Raises the limit of open files towards wanted, as far as the system lets
// this process without special rights, and returns the limit now in force
// (wanted itself where the system has no such limit).
std::size_t raise_open_files_limit(std::size_t wanted);

}  // namespace veltra::fleet
