#pragma once
// The tool's --help texts, made from the command table.
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace veltra::cli {

// veltra --help: the commands, the conventions and the exit codes.
std::string main_help();
// veltra COMMAND --help: synopsis, description, options and notes.
std::string command_help(const CommandEntry& command);

// Every synopsis of a command (after "veltra "), its parts' included.
std::vector<std::string> synopses(const CommandEntry& command);

// The words of a synopsis: spaces inside brackets or parentheses do not split.
std::vector<std::string> synopsis_words(const std::string& synopsis);

}  // namespace veltra::cli
