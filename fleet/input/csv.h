#pragma once
// Comma-separated rows as spreadsheets write them: fields may be quoted with
// ", a doubled "" stands for one quote, quoted fields may hold commas and
// line ends; lines end in LF or CRLF.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace veltra::fleet {

using CsvRow = std::vector<std::string>;

// Every row, blank lines skipped; an error text for an unterminated quote.
Result<std::vector<CsvRow>> parse_csv(std::string_view text);

// One row as parse_csv reads it back, with its line end.
std::string csv_line(const CsvRow& row);

// A cell as a report gives it to spreadsheets, which run a cell starting
// with =, +, -, @, a tab or a carriage return as a formula (and anyone on the
// network can put such a text into a unit): one more leading single quote
// makes it text. Quotes already before such a character get one more too,
// so that plain_cell gives every cell back exactly.
std::string spreadsheet_cell(std::string cell);
// A cell as spreadsheet_cell wrote it, back as it was: one leading quote
// fewer where quotes stand before one of those characters. Every other cell
// is left as it is.
std::string plain_cell(std::string cell);

}  // namespace veltra::fleet
