/*
 * Turns a CSV file into a CsvPlan. plan_from_csv reads the text, parses it with parse_csv, takes
 * the first row as the header and every later row as one host's changes. read_header maps each
 * column to the host or to a writable setting, and row_changes turns a row's non-empty cells into
 * typed changes through that mapping. The first refusal met ends the whole plan, and its text
 * names the file, row or column.
 */
#include "fleet/csv_plan.h"

#include <cctype>

#include "fleet/csv.h"
#include "fleet/host_list.h"
#include "fleet/text_file.h"

namespace veltra::fleet {
namespace {

// Strips spaces only, at both ends. A name of spaces alone becomes empty: the first erase removes
// everything, and the second then erases from position 0.
std::string trimmed(std::string name) {
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The header: which column holds the host, and the writable setting of every
// other column (null for the host's and a read-only setting's, which are
// not written).
Result<void, Refusal> read_header(const std::string& path, const CsvRow& header, int& host_column,
                                  std::vector<const link::Setting*>& columns) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = trimmed(header[i]);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "host") {
      host_column = static_cast<int>(i);
      columns.push_back(nullptr);
      continue;
    }
    const auto info = setting_named(name);
    if (!info) return fail(Refusal{path + ": column " + std::to_string(i + 1) + ": unknown setting '" + name + "'"});
    // A read-only setting's column keeps its place as null, so its cells are read but never become
    // changes.
    columns.push_back(info->writable() ? info : nullptr);
  }
  if (host_column < 0) return fail(Refusal{path + ": no 'host' column"});
  return {};
}

Result<Changes, Refusal> row_changes(const CsvRow& row, const std::vector<const link::Setting*>& columns,
                                     const std::string& where) {
  Changes changes;
  for (std::size_t c = 0; c < row.size(); ++c) {
    // plan_from_csv has already refused rows longer than the header, so c stays within columns. A
    // shorter row simply leaves its last columns unplanned.
    if (!columns[c] || row[c].empty()) continue;
    auto change = typed_change(*columns[c], row[c]);
    if (!change) {
      Refusal refusal = change.error();
      refusal.text = where + refusal.text;
      return fail(refusal);
    }
    changes.push_back(*change);
  }
  return changes;
}

}  // namespace

Result<CsvPlan, Refusal> plan_from_csv(const std::string& path) {
  const auto text = read_text_file(path);
  if (!text) return fail(Refusal{text.error()});
  const auto parsed = parse_csv(*text);
  if (!parsed) return fail(Refusal{path + ": " + parsed.error()});
  const std::vector<CsvRow>& rows = *parsed;
  if (rows.empty()) return fail(Refusal{path + ": empty"});
  const CsvRow& header = rows.front();
  int host_column = -1;
  std::vector<const link::Setting*> columns;
  if (auto read = read_header(path, header, host_column, columns); !read) return fail(read.error());
  CsvPlan plan;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // Rows are counted with the header as row 1 and blank lines already dropped, so the third
    // parsed row (r = 2) is reported as row 3.
    const std::string where = path + ": row " + std::to_string(r + 1) + ": ";
    if (row.size() > header.size()) return fail(Refusal{where + "more cells than columns"});
    const std::string host = static_cast<std::size_t>(host_column) < row.size() ? row[static_cast<std::size_t>(host_column)] : "";
    if (host.empty()) return fail(Refusal{where + "no host"});
    if (auto checked = check_host(host); !checked) return fail(Refusal{where + checked.error()});
    // Hosts are compared exactly as written, so unit1 and UNIT1 count as two entries here.
    if (plan.changes.count(host)) return fail(Refusal{where + "host " + host + " is planned twice"});
    auto changes = row_changes(row, columns, where);
    if (!changes) return fail(changes.error());
    plan.hosts.push_back(host);
    plan.changes[host] = std::move(*changes);
  }
  return plan;
}

}  // namespace veltra::fleet
