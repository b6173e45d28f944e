#pragma once
// The command line's side of a fleet run (the run itself is fleet/fleet_run.h):
// the options that shape it, the hosts it serves, and what it prints: one
// result line per unit as it finishes, a summary, and one exit code for the
// whole run.
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/options.h"
#include "fleet/fleet_run.h"
#include "fleet/host_list.h"

namespace veltra::cli {

using fleet::UnitStatus;

struct UnitResult {
  UnitStatus status = UnitStatus::Ok;
  int exitCode = kExitOk;  // the code when this is the only unit
  // What the unit's line says. With one unit each line stands alone; with
  // several they are joined into the unit's one line.
  std::vector<std::string> lines;
  std::string joiner = "; ";
  // A failure that still has output (a read that got part of the values):
  // the lines are shown as on success and this goes to standard error and
  // JSON's "error". Empty: a failure's lines are its error.
  std::string error;
  QJsonObject json;  // members besides "host" and "status"
};

UnitResult failed(std::string text, int exitCode = kExitFailed);
UnitResult silent();
UnitResult interrupted(std::string text);  // with the stop's exit code

struct FleetOptions {
  int jobs = 32;
  int timeoutMs = 300;
  int attempts = 2;  // a read without a reply is asked this often in all
  bool json = false;
  fleet::RunRules rules;
  std::string failedHosts;  // --failed-hosts: where the hosts that did not succeed go
  std::string command;      // named in the --failed-hosts file
};

// The job runs on a worker thread with that thread's own client. It must look
// at unit.keepGoing() between its steps.
using UnitJob = std::function<UnitResult(fleet::UnitContext& unit)>;

// Runs the job for every host (names are looked up first) and prints as
// described above. The exit code is the unit's own with one host; with
// several, 0 when all succeeded, the stop's code when stopped, else 1. Fewer
// units than --jobs are served at once when the open-files limit is short.
// The hosts that did not succeed go to --failed-hosts.
int run_fleet(const std::vector<std::string>& hosts, const FleetOptions& options, const UnitJob& job,
              Console& console);

// How one unit's upload ended, as the command line tells it.
using UploadResult = std::function<UnitResult(std::size_t index, const fleet::UnitEnd& end)>;
// Each new percentage of a unit's upload, for a progress bar.
using UploadPercent = std::function<void(std::size_t index, int percent)>;

// Uploads one file to every host, all from the calling thread (see
// fleet::FleetRun::upload), printing, writing --failed-hosts and exiting as
// run_fleet does.
int run_fleet_upload(const std::vector<std::string>& hosts, const FleetOptions& options,
                     const fleet::UploadWork& work, const UploadResult& result, const UploadPercent& percent,
                     Console& console);

// One compact JSON object on one line. Control characters are escaped, as
// JSON requires for some and a terminal needs for the others.
std::string json_line(const QJsonObject& object);

// The options from the parsed command line; the error text on a bad value.
Result<FleetOptions> fleet_options(const ParsedOptions& parsed);

using fleet::check_host;

// The hosts named on the command line followed by those of --hosts, each
// passed through check_host, each once.
Result<std::vector<std::string>> collect_hosts(const std::vector<std::string>& named, const ParsedOptions& parsed,
                                               Console& console);

}  // namespace veltra::cli
