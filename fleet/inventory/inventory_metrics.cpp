/*
 * Renders an inventory run as gauges in the Prometheus text format. MetricsText collects the lines
 * and writes each metric's HELP and TYPE before its samples. metrics_text first gathers the counts
 * it needs: units read in full, findings per kind, and findings per unit key. It then writes the
 * run-wide gauges, followed by three per-unit series labelled by MAC and address.
 * offline_where_looked picks out of a merged inventory the offline units that are passed in as
 * InventoryMetrics::offline.
 */
#include "fleet/inventory/inventory_metrics.h"

#include <QHostAddress>
#include <cstdio>
#include <map>
#include <set>

namespace veltra::fleet {
namespace {

// Fixes the order of the kind samples, and lets every kind get a sample even when it has no
// findings.
constexpr Finding::Kind kFindingKinds[] = {Finding::Kind::SharedMac, Finding::Kind::SharedStaticIp,
                                           Finding::Kind::StaticIpInUse, Finding::Kind::AddressOutsideSubnet};

// A label's value as the text format wants it: backslash, double quote and
// line feed escaped.
std::string label_value(const QString& text) {
  std::string out;
  // Works on the UTF-8 bytes. Bytes of characters beyond ASCII pass unchanged, since none of them
  // equals an escaped character.
  for (const char c : text.toStdString()) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string seconds(const QDateTime& time) {
  char text[32];
  // Milliseconds to seconds with three decimals: 1700000000123 ms gives "1700000000.123".
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0);
  return text;
}

class MetricsText {
 public:
  // Starts a metric: its HELP and TYPE lines, which come once, before its samples.
  void metric(const char* name, const char* help) {
    // sample writes under the name of the last metric started, so each metric's samples must
    // follow its own call to metric.
    name_ = name;
    text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
  }
  void sample(const std::string& labels, const std::string& value) {
    // A sample without labels is written as the bare metric name.
    text_ += name_ + (labels.empty() ? "" : "{" + labels + "}") + " " + value + "\n";
  }
  const std::string& text() const { return text_; }

 private:
  std::string name_;
  std::string text_;
};

std::string unit_labels(const InventoryUnit& u) {
  return "mac=\"" + label_value(u.mac) + "\",address=\"" + label_value(u.address) + "\"";
}

}  // namespace

std::vector<InventoryUnit> offline_where_looked(const Inventory& merged,
                                                const std::function<bool(std::uint32_t)>& looked) {
  std::vector<InventoryUnit> out;
  for (const auto& u : merged.units)
    if (!u.online && looked(QHostAddress(u.address).toIPv4Address())) out.push_back(u);
  return out;
}

std::string metrics_text(const InventoryMetrics& m) {
  // One series per label set: the first record of a MAC at an address stands.
  std::vector<const InventoryUnit*> units;
  std::set<std::pair<QString, QString>> labelled;
  // answered is taken before offline, so where both hold the same MAC at the same address, the
  // answering record is the one kept.
  for (const auto* list : {&m.answered, &m.offline})
    for (const auto& u : *list)
      if (labelled.insert({u.mac, u.address}).second) units.push_back(&u);
  std::map<QString, int> findings_of;
  std::map<Finding::Kind, int> per_kind;
  for (const auto& f : m.findings) {
    ++per_kind[f.kind];
    // A finding about two units counts once for each of them.
    for (const auto& key : f.keys) ++findings_of[key];
  }
  std::size_t read = 0;
  for (const auto& u : m.answered)
    if (u.read && u.missing.isEmpty()) ++read;

  MetricsText out;
  out.metric("veltra_inventory_units_answering", "Units that answered in the last inventory run.");
  out.sample("", std::to_string(m.answered.size()));
  out.metric("veltra_inventory_units_read_in_full", "Units of the last run whose settings were all read.");
  out.sample("", std::to_string(read));
  out.metric("veltra_inventory_units_offline", "Remembered units that the last run looked for and did not find.");
  out.sample("", std::to_string(m.offline.size()));
  out.metric("veltra_inventory_findings", "Findings of the last run, by kind.");
  for (const auto kind : kFindingKinds)
    out.sample(std::string("kind=\"") + finding_name(kind) + "\"", std::to_string(per_kind[kind]));
  out.metric("veltra_inventory_run_timestamp_seconds", "When the last inventory run ended, in Unix time.");
  out.sample("", seconds(m.time));
  out.metric("veltra_inventory_run_duration_seconds", "How long the last inventory run took.");
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.3f", m.duration_seconds);
  out.sample("", duration);
  out.metric("veltra_unit_up", "1 when the unit answered in the last run, 0 when it is offline.");
  for (const auto* u : units) out.sample(unit_labels(*u), u->online ? "1" : "0");
  out.metric("veltra_unit_last_seen_timestamp_seconds", "When the unit last answered, in Unix time.");
  for (const auto* u : units) out.sample(unit_labels(*u), seconds(u->last_seen));
  out.metric("veltra_unit_findings", "Findings of the last run about the unit.");
  // Findings are about the units that answered, so an offline record shows 0 even where its key
  // matches a finding.
  for (const auto* u : units) out.sample(unit_labels(*u), std::to_string(u->online ? findings_of[u->key] : 0));
  return out.text();
}

}  // namespace veltra::fleet
