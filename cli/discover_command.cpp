// discover: every unit that answers a presence query within one wait.
#include <QHostAddress>
#include <QJsonObject>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/stop.h"
#include "cli/unit_addresses.h"
#include "cli/unit_command.h"
#include "link/core/hex.h"
#include "link/net/discovery.h"
#include "link/net/host_lookup.h"
#include "link/net/latin1.h"

namespace veltra::cli {
namespace {

struct Destinations {
  std::vector<QHostAddress> addresses;
  bool broadcast = false;
};

// The named units: --host and the --hosts list, resolved.
std::optional<int> add_named_hosts(const ParsedOptions& parsed, Console& console, Destinations& out) {
  for (const auto& name : parsed.all("--host"))
    if (auto checked = check_host(name); !checked) return usage_error(console, checked.error(), "discover");
  std::vector<std::string> names = parsed.all("--host");
  if (parsed.has("--hosts")) {
    const auto listed = collect_hosts({}, parsed, console);
    if (!listed) {
      console.err(listed.error());
      return kExitBadFile;
    }
    names.insert(names.end(), listed->begin(), listed->end());
  }
  for (const auto& name : names) {
    const auto a = net::resolve_ipv4(QString::fromStdString(name));
    if (!a) {
      console.err(name + ": " + unresolved_reason(name));
      return kExitFailed;
    }
    out.addresses.emplace_back(QString::fromStdString(link::format_ipv4(*a)));
  }
  return std::nullopt;
}

// Where the query goes; an exit code when the options cannot be followed.
std::optional<int> destinations_from(const ParsedOptions& parsed, Console& console, Destinations& out) {
  for (const auto& text : parsed.all("--address")) {
    const auto a = link::parse_ipv4(text);
    if (!a) return usage_error(console, "--address: not a dotted IPv4 address (no leading zeros): " + text, "discover");
    out.addresses.emplace_back(QString::fromStdString(link::format_ipv4(*a)));
  }
  if (auto code = add_named_hosts(parsed, console, out)) return code;
  if (parsed.has("--broadcast")) {
    const auto a = link::parse_ipv4(parsed.value("--broadcast"));
    if (!a) return usage_error(console, "--broadcast: not a dotted IPv4 address (no leading zeros)", "discover");
    out.addresses.emplace_back(QString::fromStdString(link::format_ipv4(*a)));
    out.broadcast = true;
  }
  if (out.addresses.empty() || parsed.has("--interface")) {
    const QString which = QString::fromStdString(parsed.value("--interface", "all"));
    const auto targets = net::broadcast_targets(which);
    if (targets.empty()) {
      console.err(which == QLatin1String("all") ? "no adapter is up that can broadcast"
                                                : "no adapter named " + which.toStdString() + " is up with an IPv4 broadcast");
      return kExitFailed;
    }
    for (const auto& t : targets) out.addresses.push_back(t.broadcast);
    out.broadcast = true;
  }
  return std::nullopt;
}

void print_responder(const net::Responder& r, bool json, Console& console) {
  const std::string_view bytes(r.payload.constData(), static_cast<std::size_t>(r.payload.size()));
  const std::string iface = r.interfaceName.isEmpty() ? "-" : r.interfaceName.toStdString();
  if (json) {
    QJsonObject o;
    o.insert("address", r.address.toString());
    o.insert("port", r.port);
    o.insert("interface", r.interfaceName.isEmpty() ? QJsonValue() : QJsonValue(r.interfaceName));
    o.insert("payload", net::from_latin1(bytes));
    console.out(json_line(o));
  } else {
    console.out(r.address.toString().toStdString() + "\t" + std::to_string(r.port) + "\t" + iface + "\t" +
                net::shown_unit_text(bytes).toStdString());
  }
}

}  // namespace

int run_discover(const Args& args, Console& console) {
  const CommandEntry& entry = command_entry("discover");
  auto options = parse_options(args, option_specs(entry));
  if (!options) return usage_error(console, options.error(), "discover");
  const ParsedOptions& parsed = *options;
  if (parsed.has("--help")) {
    console.out(command_help(entry));
    return kExitOk;
  }
  if (!parsed.positional.empty()) return usage_error(console, "unexpected " + parsed.positional.front(), "discover");
  const auto timeout = parse_int(parsed.value("--timeout", "1000"), 1, 600000);
  if (!timeout) return usage_error(console, "--timeout: expected milliseconds", "discover");
  Destinations destinations;
  if (auto code = destinations_from(parsed, console, destinations)) return *code;

  net::UdpClient client;
  client.setBroadcastEnabled(destinations.broadcast);
  std::vector<net::Responder> found;
  const ExchangesRunning exchanges;
  try {
    found = net::discover_units(client, destinations.addresses, *timeout, keep_going);
  } catch (const std::exception& e) {
    console.err(e.what());
    return kExitFailed;
  }
  for (const auto& r : found) print_responder(r, parsed.has("--json"), console);
  console.err(std::to_string(found.size()) + (found.size() == 1 ? " unit answered" : " units answered"));
  if (stop_requested()) return stop_exit_code();
  return found.empty() ? kExitNoResponse : kExitOk;
}

}  // namespace veltra::cli
