/*
 * Returns the arguments after the program name as the bytes given, tests standard output with
 * isatty, and wraps names unchanged as paths.
 */
#include <unistd.h>

#include "cli/command_line.h"

namespace veltra::cli {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) != 0; }

std::filesystem::path native_path(const std::string& name) { return std::filesystem::path(name); }

}  // namespace veltra::cli
