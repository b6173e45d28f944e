// discover: every unit that answers a presence query within one wait.
#include <QHostAddress>
#include <QJsonObject>

#include "cli/commands.h"
#include "cli/discovery_options.h"
#include "cli/json_line.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "fleet/sweep/sweep.h"
#include "link/net/latin1.h"

namespace veltra::cli {
namespace {

// Text output is tab-separated address, port, adapter ("-" when unknown) and the payload as shown
// text; with --json the interface is null when unknown and the payload is the raw bytes read as
// Latin-1.
void print_responder(const net::Responder& r, bool json, Console& console) {
  const std::string_view bytes(r.payload.constData(), static_cast<std::size_t>(r.payload.size()));
  const std::string iface = r.interface_name.isEmpty() ? "-" : r.interface_name.toStdString();
  if (json) {
    QJsonObject o;
    o.insert("address", r.address.toString());
    o.insert("port", r.port);
    o.insert("interface", r.interface_name.isEmpty() ? QJsonValue() : QJsonValue(r.interface_name));
    o.insert("payload", net::from_latin1(bytes));
    console.out(json_line(o));
  } else {
    console.out(r.address.toString().toStdString() + "\t" + std::to_string(r.port) + "\t" + iface + "\t" +
                net::shown_unit_text(bytes).toStdString());
  }
}

}  // namespace

int run_discover(const Args& args, Console& console) {
  ParsedOptions parsed;
  if (auto code = prepare_plain_command("discover", args, console, parsed)) return *code;
  fleet::SweepPlan plan;
  if (auto code = sweep_plan_from(parsed, "discover", console, plan)) return *code;

  fleet::SweepReport report;
  if (auto code = run_sweep(plan, console, report)) return *code;
  const auto& found = report.found;
  // Units go to standard output and the counts to standard error, so the list can be piped on its
  // own.
  for (const auto& r : found) print_responder(r, parsed.has("--json"), console);
  report_sweep(plan, report, console);
  console.err(std::to_string(found.size()) + (found.size() == 1 ? " unit answered" : " units answered"));
  // A requested stop decides the exit code even when units were found; otherwise a sweep with no
  // answer at all gives kExitNoResponse.
  if (stop_requested()) return stop_exit_code();
  return found.empty() ? kExitNoResponse : kExitOk;
}

}  // namespace veltra::cli
