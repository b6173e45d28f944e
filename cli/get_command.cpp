// get: the settings of one unit or of many.
#include "cli/commands.h"
#include "cli/setting_values.h"
#include "cli/settings_reading.h"
#include "cli/unit_command.h"
#include "link/net/latin1.h"

namespace veltra::cli {
namespace {

// Reads all the settings, masks the secrets, then lists every setting that replied, in load order.
// A partial read still returns what came, marked as failed.
UnitResult get_job(fleet::UnitContext& unit, const FleetOptions& options, bool show_secrets) {
  net::SettingsRead read;
  if (auto stop = read_or_fail(unit, options, read, "nothing shown")) return *stop;
  UnitResult r;
  r.joiner = " ";
  // Secrets come back in clear here; their entries are overwritten with the mask below unless
  // show_secrets is set.
  QJsonObject settings = settings_json(read.settings, true);
  for (const auto& info : link::settings_in_load_order())
    if (info.secret && !show_secrets) settings.insert(net::from_latin1(info.key), QString::fromLatin1(kMaskedPassword));
  for (const auto& info : link::settings_in_load_order()) {
    // A setting without a reply is removed from the JSON and gets no text line, so neither output
    // shows a value that was not read.
    if (holds(read.missing, info.code)) {
      settings.remove(net::from_latin1(info.key));
      continue;
    }
    r.lines.push_back(std::string(info.key) + "=" + shown(read.settings, info.code, show_secrets));
  }
  r.json.insert("settings", settings);
  // The lines and JSON built above stay in the result; status, exit code and error are set beside
  // them.
  if (!read.complete()) {
    // What came is shown as usual; what did not is the failure.
    r.status = UnitStatus::Failed;
    r.exit_code = kExitFailed;
    r.error = "no reply for " + names_text(read.missing);
    r.json.insert("missing", names_json(read.missing));
  }
  return r;
}

}  // namespace

int run_get(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("get", args, console, cmd)) return *code;
  const bool show_secrets = cmd.parsed.has("--show-secrets");
  return run_fleet(
      cmd.targets, cmd.fleet, [&](fleet::UnitContext& unit) { return get_job(unit, cmd.fleet, show_secrets); },
      console);
}

}  // namespace veltra::cli
