#pragma once
// What the tool gets from the system it runs on: its arguments, whether its
// output is a terminal, and file names as the system's file calls want them.
#include <filesystem>
#include <string>
#include <vector>

namespace veltra::cli {

// The arguments after the program's name. On Windows they are taken as
// UTF-16 and given as UTF-8, so a file name outside the ANSI code page
// arrives whole; on POSIX they are the bytes as given.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Standard output is an interactive terminal or console (where a progress bar
// can redraw its line with "\r"); a file, a pipe or the null device is not.
bool stdout_is_terminal();

// A file name from the command line (UTF-8 on Windows, bytes on POSIX) for
// std::ifstream and std::filesystem.
std::filesystem::path native_path(const std::string& name);

}  // namespace veltra::cli
