// Any text at all, read as CSV, and any rows at all, written as CSV: the
// reader never reads past the text, refuses only an unclosed quote (naming a
// line the text has), and every row written is read back as it was. Written
// as a report writes its cells for spreadsheets, no cell starts a formula,
// and each reads back as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/input/csv.h"
#include "fuzz/targets/fuzz_check.h"

using namespace veltra::fleet;

namespace {

std::string written(const std::vector<CsvRow>& rows) {
  std::string out;
  for (const CsvRow& row : rows) out += csv_line(row);
  return out;
}

// The input as rows of its own: 0x1E ends a row and 0x1F a field, so that a
// field may hold any other byte, a BOM, a quote or a line end among them.
std::vector<CsvRow> rows_of(std::string_view input) {
  std::vector<CsvRow> rows(1, CsvRow(1));
  for (char c : input) {
    if (c == '\x1E') {
      rows.emplace_back(1);
    } else if (c == '\x1F') {
      rows.back().emplace_back();
    } else {
      rows.back().back() += c;
    }
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = parse_csv(text);
  if (!parsed) {
    const std::string& why = parsed.error();
    FUZZ_CHECK(why.rfind("line ", 0) == 0 && why.find(": a quoted field is not closed") != std::string::npos);
    const long line = std::stol(why.substr(5));
    FUZZ_CHECK(line >= 1 && line <= 1 + std::count(text.begin(), text.end(), '\n'));
  } else {
    for (const CsvRow& row : *parsed) FUZZ_CHECK(!row.empty());
    const auto again = parse_csv(written(*parsed));
    FUZZ_CHECK(again && *again == *parsed);
  }

  const std::vector<CsvRow> rows = rows_of(text);
  const auto back = parse_csv(written(rows));
  FUZZ_CHECK(back && *back == rows);

  std::vector<CsvRow> for_spreadsheets = rows;
  for (CsvRow& row : for_spreadsheets) {
    for (std::string& cell : row) {
      cell = spreadsheet_cell(cell);
      FUZZ_CHECK(cell.empty() || std::string_view("=+-@\t\r").find(cell.front()) == std::string_view::npos);
    }
  }
  auto plain = parse_csv(written(for_spreadsheets));
  FUZZ_CHECK(plain);
  for (CsvRow& row : *plain)
    for (std::string& cell : row) cell = plain_cell(cell);
  FUZZ_CHECK(*plain == rows);
  return 0;
}
