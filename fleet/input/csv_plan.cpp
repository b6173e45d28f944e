#include "fleet/input/csv_plan.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "fleet/input/csv.h"
#include "fleet/input/host_list.h"
#include "fleet/input/input_file.h"
#include "fleet/unit/unit_addresses.h"
#include "link/core/hex.h"
#include "link/net/latin1.h"

namespace veltra::fleet {
namespace {

std::string trimmed(std::string name) {
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The header: which column holds the host, and the setting of every other
// column (null for the host's). Every column is written, so a read-only
// setting is refused as set refuses it, and a column given twice (in any
// case) would leave which cell counts to chance.
Result<void, ValueRefusal> read_header(const std::string& path, const CsvRow& header, int& host_column,
                                       std::vector<const link::Setting*>& columns) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = trimmed(header[i]);
    const std::string where = path + ": column " + std::to_string(i + 1) + ": ";
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "host") {
      if (host_column >= 0) return fail(ValueRefusal{where + "a second 'host' column"});
      host_column = static_cast<int>(i);
      columns.push_back(nullptr);
      continue;
    }
    const auto info = setting_named(name);
    if (!info) return fail(ValueRefusal{where + "unknown setting '" + shown_input(name) + "'"});
    if (!info->writable()) return fail(ValueRefusal{where + std::string(info->key) + " is read-only"});
    if (std::find(columns.begin(), columns.end(), info) != columns.end())
      return fail(ValueRefusal{where + std::string(info->key) + " is given twice"});
    columns.push_back(info);
  }
  if (host_column < 0) return fail(ValueRefusal{path + ": no 'host' column"});
  return {};
}

Result<Changes, ValueRefusal> row_changes(const CsvRow& row, const std::vector<const link::Setting*>& columns,
                                          const std::string& where) {
  Changes changes;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!columns[c] || row[c].empty()) continue;
    // A plan made of an inventory report holds its cells as the report wrote them.
    auto change = typed_change(*columns[c], plain_cell(row[c]));
    if (!change) {
      ValueRefusal refusal = change.error();
      refusal.text = where + refusal.text;
      return fail(refusal);
    }
    changes.push_back(*change);
  }
  return changes;
}

// Two rows that reach one unit (127.0.9.8 and ::ffff:127.0.9.8, or a name
// and its address) would write it twice at once, their commands interleaved.
Result<void, ValueRefusal> one_row_per_unit(const std::string& path, const std::vector<std::string>& hosts,
                                            const std::vector<std::size_t>& rows, const HostAddresses& reached) {
  const auto addresses = reached(hosts);
  const auto earlier = earlier_same_unit(addresses);
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (!earlier[i]) continue;
    return fail(ValueRefusal{path + ": row " + std::to_string(rows[i]) + ": host " + shown_input(hosts[i]) +
                                 " names the unit of row " + std::to_string(rows[*earlier[i]]) + " (" +
                                 link::format_ipv4(*addresses[i]) + "): the unit is planned twice",
                             true});
  }
  return {};
}

// A value as units tell it apart: an address or MAC in its one written form
// (02:00:... and 02-00-... are one MAC), a host name without case.
std::string identity_key(const Change& change) {
  link::UnitSettings scratch;
  apply_changes(scratch, {change});
  std::string key = value_text(scratch, change.info.code);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// MAC, STATIC_IP and HOSTNAME tell units apart: a value of these that two rows
// share would give two units one identity.
Result<void, ValueRefusal> own_identities(const std::string& path, const CsvPlan& plan,
                                          const std::vector<std::size_t>& rows) {
  std::map<std::pair<link::Code, std::string>, std::size_t> first;  // (setting, value) -> row
  for (std::size_t i = 0; i < plan.hosts.size(); ++i) {
    for (const Change& c : plan.changes.at(plan.hosts[i])) {
      if (c.info.identity_rank == 0) continue;
      const auto [it, added] = first.emplace(std::make_pair(c.info.code, identity_key(c)), rows[i]);
      if (!added)
        return fail(ValueRefusal{path + ": row " + std::to_string(rows[i]) + ": " + std::string(c.info.key) + " " +
                                     net::shown_unit_text(c.value).toStdString() + " is planned for row " +
                                     std::to_string(it->second) + " too; MAC, STATIC_IP and HOSTNAME tell units apart",
                                 true});
    }
  }
  return {};
}

}  // namespace

std::vector<std::optional<link::Ipv4>> look_up_hosts(const std::vector<std::string>& hosts) {
  constexpr std::size_t kLookupsAtOnce = 32;
  return resolve_hosts(hosts, kLookupsAtOnce);
}

Result<CsvPlan, ValueRefusal> plan_from_csv(const InputPath& file) {
  const auto text = read_input_file(file, kCsvPlan);
  if (!text) return fail(ValueRefusal{text.error()});
  return plan_from_text(*text, file.name);
}

Result<CsvPlan, ValueRefusal> plan_from_text(const std::string& text, const std::string& path,
                                             const HostAddresses& addresses) {
  const auto parsed = parse_csv(text);
  if (!parsed) return fail(ValueRefusal{path + ": " + parsed.error()});
  const std::vector<CsvRow>& rows = *parsed;
  if (rows.empty()) return fail(ValueRefusal{path + ": empty"});
  const CsvRow& header = rows.front();
  int host_column = -1;
  std::vector<const link::Setting*> columns;
  if (auto read = read_header(path, header, host_column, columns); !read) return fail(read.error());
  CsvPlan plan;
  std::vector<std::size_t> row_numbers;  // of each host
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::string where = path + ": row " + std::to_string(r + 1) + ": ";
    if (row.size() > header.size()) return fail(ValueRefusal{where + "more cells than columns"});
    const std::string host =
        static_cast<std::size_t>(host_column) < row.size() ? row[static_cast<std::size_t>(host_column)] : "";
    if (host.empty()) return fail(ValueRefusal{where + "no host"});
    if (auto checked = check_host(host); !checked) return fail(ValueRefusal{where + checked.error()});
    if (plan.changes.count(host))
      return fail(ValueRefusal{where + "host " + shown_input(host) + " is planned twice", true});
    auto changes = row_changes(row, columns, where);
    if (!changes) return fail(changes.error());
    row_numbers.push_back(r + 1);
    plan.hosts.push_back(host);
    plan.changes[host] = std::move(*changes);
  }
  if (auto once = one_row_per_unit(path, plan.hosts, row_numbers, addresses); !once) return fail(once.error());
  if (auto own = own_identities(path, plan, row_numbers); !own) return fail(own.error());
  for (const std::string& host : plan.hosts) {
    UnitTarget target{host, std::nullopt};
    for (const Change& c : plan.changes.at(host))
      if (c.info.code == link::Code::MAC) target.mac = parse_mac_text(c.value);
    plan.targets.push_back(std::move(target));
  }
  return plan;
}

}  // namespace veltra::fleet
