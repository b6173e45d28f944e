/*
 * Turns a merged inventory, its changes and its findings into report rows, then renders them as a
 * one-line summary, as CSV or as JSON. report_rows attaches to each unit its change and the texts
 * of its findings, both looked up by the unit's key, and sorts the rows. csv_report and
 * json_report render those same rows, and save_report writes the resulting bytes to a path. The
 * CSV has no column for a secret setting.
 */
#include "fleet/inventory/inventory_report.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>
#include <map>

#include "fleet/input/csv.h"
#include "fleet/unit/unit_values.h"
#include "link/net/latin1.h"

namespace veltra::fleet {
namespace {

std::vector<std::string> csv_header() {
  // csv_report pushes its cells in this same order: the fixed columns, then the non-secret
  // settings in load order, then findings and changes.
  std::vector<std::string> h = {"mac", "address", "interface", "answer", "status", "last_seen", "change"};
  for (const auto& info : link::settings_in_load_order())
    if (!info.secret) h.emplace_back(info.key);
  h.insert(h.end(), {"findings", "changes"});
  return h;
}

QJsonArray changes_json(const UnitChange& c) {
  QJsonArray out;
  for (const auto& v : c.changes) out.append(QJsonObject{{"name", v.name}, {"old", v.old}, {"new", v.now}});
  return out;
}

std::string changes_text(const UnitChange& c) {
  std::string out;
  for (const auto& v : c.changes)
    out +=
        (out.empty() ? "" : "; ") + v.name.toStdString() + " " + shown_value(v.old) + " \u2192 " + shown_value(v.now);
  return out;
}

std::string count_text(std::size_t n, const char* one, const char* many) {
  // For example, count_text(1, ...) gives "1 unit answered" and count_text(3, ...) gives "3 units
  // answered".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string inventory_summary(const std::vector<InventoryUnit>& units, std::size_t findings,
                              const std::vector<UnitChange>& changes, const std::optional<QDateTime>& lastRun) {
  std::size_t read = 0, per_kind[4] = {};
  for (const auto& u : units)
    if (u.read && u.missing.isEmpty()) ++read;
  // per_kind is indexed by the enum's order (New, Back, Gone, Changed), which the text below
  // relies on.
  for (const auto& c : changes) ++per_kind[static_cast<int>(c.kind)];
  std::string summary = count_text(units.size(), "unit answered", "units answered") + ", " + std::to_string(read) +
                        " read in full; " + count_text(findings, "finding", "findings") + "; ";
  // Without an earlier run the text stops after the findings, for example "2 units answered, 1
  // read in full; 0 findings; no earlier inventory to compare with".
  if (!lastRun) return summary + "no earlier inventory to compare with";
  return summary + "since " + report_time(*lastRun) + ": " + std::to_string(per_kind[0]) + " new, " +
         std::to_string(per_kind[1]) + " back, " + std::to_string(per_kind[2]) + " gone, " +
         std::to_string(per_kind[3]) + " changed";
}

// The time is converted to UTC before it is formatted as ISO 8601.
std::string report_time(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate).toStdString(); }

std::vector<ReportRow> report_rows(const Inventory& merged, const std::vector<UnitChange>& changes,
                                   const std::vector<Finding>& findings) {
  std::map<QString, const UnitChange*> change_of;
  // Where two changes share a key, the later one is kept. A Gone change carries the remembered
  // record, so it matches that record as appended to the merged inventory.
  for (const auto& c : changes) change_of[c.unit.key] = &c;
  std::map<QString, QStringList> findings_of;
  for (const auto& f : findings)
    for (const auto& key : f.keys) findings_of[key] << f.text;
  std::vector<ReportRow> rows;
  for (const InventoryUnit& u : merged.units) {
    // A row starts with no change and no findings, and gets them only where its key has some.
    ReportRow row{u, std::nullopt, {}};
    if (const auto c = change_of.find(u.key); c != change_of.end()) row.change = *c->second;
    if (const auto f = findings_of.find(u.key); f != findings_of.end()) row.findings = f->second;
    rows.push_back(std::move(row));
  }
  sort_report_rows(rows);
  return rows;
}

const char* unit_status_name(const InventoryUnit& u) {
  // not asked is tested first, so it wins over online.
  if (!u.asked) return "not asked";
  return u.online ? "online" : "offline";
}

void sort_report_rows(std::vector<ReportRow>& rows) {
  const auto rank = [](const InventoryUnit& u) { return !u.asked ? 1 : u.online ? 0 : 2; };
  std::stable_sort(rows.begin(), rows.end(), [&](const ReportRow& a, const ReportRow& b) {
    if (rank(a.unit) != rank(b.unit)) return rank(a.unit) < rank(b.unit);
    return std::make_pair(a.unit.mac, QHostAddress(a.unit.address).toIPv4Address()) <
           std::make_pair(b.unit.mac, QHostAddress(b.unit.address).toIPv4Address());
  });
}

QJsonObject row_json(const ReportRow& row) {
  const InventoryUnit& u = row.unit;
  QJsonObject o = unit_json(u);
  o.insert("status", unit_status_name(u));
  // Without a change, "change" is written as null rather than left out.
  o.insert("change", row.change ? QJsonValue(change_name(row.change->kind)) : QJsonValue());
  if (row.change && !row.change->changes.empty()) o.insert("changes", changes_json(*row.change));
  // Only Back and Gone set last_seen, so only they get lastSeenBefore.
  if (row.change && row.change->last_seen.isValid())
    o.insert("lastSeenBefore", report_time(row.change->last_seen).c_str());
  o.insert("findings", QJsonArray::fromStringList(row.findings));
  return o;
}

std::string csv_report(const std::vector<ReportRow>& rows) {
  std::string out = csv_line(csv_header());
  for (const ReportRow& r : rows) {
    const InventoryUnit& u = r.unit;
    CsvRow row = {u.mac.toStdString(),
                  u.address.toStdString(),
                  u.interface_name.toStdString(),
                  u.answer.toUtf8().toStdString(),
                  unit_status_name(u),
                  report_time(u.last_seen),
                  r.change ? change_name(r.change->kind) : ""};
    for (const auto& info : link::settings_in_load_order()) {
      if (info.secret) continue;
      const QJsonValue v = u.settings.value(net::from_latin1(info.key));
      // Bool settings are written as on or off. A setting that is absent gives an empty cell, and
      // a value filled in from an earlier run is shown like a read one.
      row.push_back(v.isBool() ? (v.toBool() ? "on" : "off") : v.toString().toUtf8().toStdString());
    }
    row.push_back(r.findings.join(QStringLiteral("; ")).toUtf8().toStdString());
    row.push_back(r.change ? changes_text(*r.change) : "");
    // Unit texts come from whoever set the unit up: none may run in the
    // spreadsheet of whoever opens the report.
    for (std::string& cell : row) cell = spreadsheet_cell(std::move(cell));
    out += csv_line(row);
  }
  return out;
}

QByteArray json_report(const std::vector<ReportRow>& rows, const std::vector<Finding>& findings,
                       const QDateTime& time) {
  QJsonArray units, found;
  for (const ReportRow& r : rows) units.append(row_json(r));
  for (const auto& f : findings) found.append(f.json);
  // format and version name the layout for whoever reads the file.
  QJsonObject top{{"format", "veltra-inventory-report"},
                  {"version", 1},
                  {"time", report_time(time).c_str()},
                  {"units", units},
                  {"findings", found}};
  return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

Result<void> save_report(const std::string& path, const QByteArray& bytes) {
  const QString name = QString::fromStdString(path);
  // A folder, a device or a pipe at the path is not replaced by a report.
  const QFileInfo there(name);
  if (there.exists() && !there.isFile()) return fail("cannot write " + path + ": it is not a file");
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves any old report in place.
  QSaveFile file(name);
  // A short write counts as a failure.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return fail("cannot write " + path + ": " + file.errorString().toStdString());
  return {};
}

}  // namespace veltra::fleet
