#pragma once
// The command-line tool's commands, their operands and options, in one table.
// The option parser, --help, the manual page and the shell completions are all
// read from it, so none of them can know an option the others lack.
// Plain C++: the generators of the manual page and completions link no Qt.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"

namespace veltra::cli {

// What an option's value or a command's operand is, for a shell to complete.
enum class Completion { Nothing, Host, File, Directory, Interface, Setting };

struct OptionEntry {
  std::string name = {};   // "--timeout"
  std::string alias = {};  // "-o", or empty
  std::string value = {};  // "MS"; empty for a flag that takes no value
  std::string help = {};   // one line
  Completion completes = Completion::Nothing;
};

struct CommandEntry {
  std::string name = {};                  // "get"; a part of wsf is "build"
  std::string summary = {};               // one line in the list of commands
  std::vector<std::string> usage = {};    // synopses, each after "veltra "
  std::string description = {};           // lines of at most 80 columns
  std::vector<OptionEntry> options = {};  // its own options
  bool unit_command = false;              // also takes unit_options()
  std::vector<Completion> operands = {};  // what its operands may be, in any order
  std::string notes = {};                 // after the options: exit codes
  std::vector<CommandEntry> parts = {};   // wsf build, list, extract
};

// The tool itself: what its --help and manual page say around the commands.
struct ToolEntry {
  std::string name;         // "veltra"
  std::string summary;      // the manual page's one-line name
  std::string usage;        // after "usage: "
  std::string description;  // before the list of commands
  std::string conventions;  // after it
  std::vector<std::pair<int, std::string>> exit_codes;
  std::vector<OptionEntry> options;  // --version
};

const ToolEntry& tool();
const std::vector<CommandEntry>& commands();
// The command of that name; throws std::out_of_range for a name not in the table.
const CommandEntry& command_entry(std::string_view name);
// The part of a command with parts ("wsf", "build"); throws likewise.
const CommandEntry& part_entry(const CommandEntry& command, std::string_view name);
// The options every command that talks to units takes.
const std::vector<OptionEntry>& unit_options();
// Every option the command accepts, in the order its help lists them: its
// own, then the unit options when it is a unit command; --help is not listed.
std::vector<OptionEntry> all_options(const CommandEntry& command);

// What the parser needs: every option of the command and --help (-h).
std::vector<OptionSpec> option_specs(const CommandEntry& command);

}  // namespace veltra::cli
