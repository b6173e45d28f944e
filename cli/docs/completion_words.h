#pragma once
// What the shell completions of veltra offer, read from the command table and
// the setting table, so both shells offer the same words.
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace veltra::cli::docs {

// What the completion scripts complete options and operands for: each command
// without parts ("get") and each part of one ("wsf build"), as typed.
struct Completable {
  std::string words;
  const CommandEntry* entry;
};
std::vector<Completable> completables();

// What a command's operands may be, as the completion scripts name the kinds:
// host (always first), file, directory, setting.
std::vector<std::string> operand_kinds(const CommandEntry& command);

// Every option name and alias of a command, --help and -h included.
std::vector<std::string> option_words(const CommandEntry& command);

// The settings a KEY=VALUE may name (the writable ones), and those that take
// on/off.
std::vector<std::string> writable_setting_names();
std::vector<std::string> flag_setting_names();

// Words joined by single spaces.
std::string joined(const std::vector<std::string>& words, const std::string& separator = " ");

}  // namespace veltra::cli::docs
