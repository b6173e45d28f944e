#pragma once
// What every command that talks to units shares: its options, its hosts and
// its help.
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/fleet.h"
#include "cli/options.h"

namespace veltra::cli {

struct UnitCommand {
  ParsedOptions parsed;
  FleetOptions fleet;
  std::vector<std::string> hosts;
};

// Parses the command line of a unit command against its options in the
// command table. Positional arguments that are not hosts are left to the
// caller through takePositional (which removes what it uses). Returns an exit
// code when the command should end here (--help, a usage error), or nothing
// to go on.
std::optional<int> prepare_unit_command(const std::string& command, const Args& args, Console& console,
                                        UnitCommand& out,
                                        const std::function<std::optional<std::string>(std::vector<std::string>&)>&
                                            takePositional = {},
                                        bool hostsRequired = true);

int usage_error(Console& console, const std::string& text, const std::string& command);

// Parses the command line of a command that takes options only (discover,
// inventory, audit). Returns an exit code when the command should end here
// (--help, a usage error), or nothing to go on.
std::optional<int> prepare_plain_command(const std::string& command, const Args& args, Console& console,
                                         ParsedOptions& out);

}  // namespace veltra::cli
