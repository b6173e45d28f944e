#pragma once
// How many files and sockets the process may hold open at once, and so how
// many units it may serve at once. The limit itself is platform code
// (open_files_posix.cpp, open_files_win.cpp).
#include <cstddef>
#include <functional>
#include <string>

namespace veltra::fleet {

// Raises the limit of open files towards wanted, as far as the system lets
// this process without special rights, and returns the limit now in force
// (wanted itself where the system has no such limit).
std::size_t raise_open_files_limit(std::size_t wanted);

// How many units may be served at once within the open-files limit, raising
// it first if need be (a unit must never fail for want of a socket); notice
// says so when fewer than wanted fit.
std::size_t units_at_once(std::size_t wanted, const std::function<void(const std::string&)>& notice);

}  // namespace veltra::fleet
