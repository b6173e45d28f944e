/*
 * Turns a CSV file into an import plan: the text is read and split into rows, the first row is the
 * header, and each later row names one host and its changes. read_header maps every column to the
 * host or to a writable setting, with null where a column has nothing to write, and row_changes
 * turns a row's non-empty cells under those settings into typed changes. Hosts are kept in file
 * order beside a map from host to changes, and the first problem ends the read with a refusal
 * naming the file and the row or column.
 */
#include "cli/csv_plan.h"

#include <cctype>

#include "cli/csv.h"
#include "cli/fleet.h"
#include "cli/text_file.h"

namespace veltra::cli {
namespace {

// Strips spaces only, not tabs; a name of only spaces comes out empty, because the first erase
// clears it all.
std::string trimmed(std::string name) {
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The header: which column holds the host, and the writable setting of every
// other column (null for the host's and a read-only setting's, which are
// not written).
std::optional<Refusal> read_header(const std::string& path, const CsvRow& header, int& host_column,
                                   std::vector<const link::Setting*>& columns) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = trimmed(header[i]);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The host column is matched in any case, while a setting's name goes to setting_named trimmed
    // but with its case unchanged.
    if (lower == "host") {
      host_column = static_cast<int>(i);
      columns.push_back(nullptr);
      continue;
    }
    const auto info = setting_named(name);
    if (!info) return Refusal{path + ": column " + std::to_string(i + 1) + ": unknown setting '" + name + "'"};
    columns.push_back(info->writable() ? info : nullptr);
  }
  if (host_column < 0) return Refusal{path + ": no 'host' column"};
  return std::nullopt;
}

std::optional<Refusal> row_changes(const CsvRow& row, const std::vector<const link::Setting*>& columns,
                                   const std::string& where, Changes& changes) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    // Indexing columns by c is within range because plan_from_csv refuses rows longer than the
    // header first; an empty cell is no change.
    if (!columns[c] || row[c].empty()) continue;
    Change change;
    if (auto refusal = typed_change(*columns[c], row[c], change)) {
      refusal->text = where + refusal->text;
      return refusal;
    }
    changes.push_back(change);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Refusal> plan_from_csv(const std::string& path, std::vector<std::string>& hosts,
                                     std::map<std::string, Changes>& plan) {
  std::string text;
  if (auto error = read_text_file(path, text)) return Refusal{*error};
  std::vector<CsvRow> rows;
  if (auto error = parse_csv(text, rows)) return Refusal{path + ": " + *error};
  if (rows.empty()) return Refusal{path + ": empty"};
  const CsvRow& header = rows.front();
  int host_column = -1;
  std::vector<const link::Setting*> columns;
  if (auto refusal = read_header(path, header, host_column, columns)) return refusal;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // Rows count from 1 with the header as row 1, so rows[1] is reported as row 2.
    const std::string where = path + ": row " + std::to_string(r + 1) + ": ";
    if (row.size() > header.size()) return Refusal{where + "more cells than columns"};
    // A row shorter than the header just lacks its last cells; if that leaves out the host cell,
    // host is empty and the row is refused.
    const std::string host = static_cast<std::size_t>(host_column) < row.size() ? row[static_cast<std::size_t>(host_column)] : "";
    if (host.empty()) return Refusal{where + "no host"};
    if (auto error = check_host(host)) return Refusal{where + *error};
    if (plan.count(host)) return Refusal{where + "host " + host + " is planned twice"};
    Changes changes;
    if (auto refusal = row_changes(row, columns, where, changes)) return refusal;
    hosts.push_back(host);
    plan[host] = changes;
  }
  return std::nullopt;
}

}  // namespace veltra::cli
