#pragma once
// What every command that talks to units shares: its options, its hosts and
// its help.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "cli/commands.h"
#include "cli/fleet.h"
#include "cli/options.h"
#include "fleet/unit/unit_target.h"

namespace veltra::cli {

struct UnitCommand {
  std::string name;  // "set"
  ParsedOptions parsed;
  FleetOptions fleet;
  // Each unit once, in order; one named by its MAC alone has the address
  // the remembered inventory gives it.
  std::vector<fleet::UnitTarget> targets;
};

// Parses the command line of a unit command against its options in the
// command table. Positional arguments that are not hosts are left to the
// caller through take_positional (which removes what it uses). Returns an exit
// code when the command should end here (--help, a usage error), or nothing
// to go on.
// take_positional is refused with a usage error's text.
using TakePositional = std::function<Result<void>(std::vector<std::string>& positional)>;
std::optional<int> prepare_unit_command(const std::string& command, const Args& args, Console& console,
                                        UnitCommand& out, const TakePositional& take_positional = {},
                                        bool hosts_required = true);

int usage_error(Console& console, const std::string& text, const std::string& command);

// Ends a unit command before anything that changes a unit was sent: says
// why (a usage error with its pointer to --help), and has --failed-hosts,
// when given, describe this run rather than keep an earlier one's: every
// host of the run (none was served; none when the hosts could not be told),
// after a comment saying why. Returns code, or 5 when that file cannot be
// written. kExitRefused is for a run understood but refused for what it
// would do to units.
int refuse_run(const UnitCommand& cmd, int code, const std::string& text, Console& console);
// The same for a stop (Ctrl-C, SIGTERM) that came before anything was
// written: says text, and returns the stop's exit code.
int stopped_before_run(const UnitCommand& cmd, const std::string& text, Console& console);

// Units named by their MAC alone, placed where the remembered inventory last
// saw them; the exit code when one cannot be placed (said on the console,
// nothing sent).
std::optional<int> place_named_by_mac(std::vector<fleet::UnitTarget>& targets, Console& console);

// Parses the command line of a command that takes options only (discover,
// inventory, audit). Returns an exit code when the command should end here
// (--help, a usage error), or nothing to go on.
std::optional<int> prepare_plain_command(const std::string& command, const Args& args, Console& console,
                                         ParsedOptions& out);

}  // namespace veltra::cli
