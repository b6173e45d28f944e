#pragma once
// Comma-separated rows as spreadsheets write them: fields may be quoted with
// ", a doubled "" stands for one quote, quoted fields may hold commas and
// line ends; lines end in LF or CRLF.
#include <string>
#include <string_view>
#include <vector>

#include "link/core/result.h"

namespace veltra::fleet {

using CsvRow = std::vector<std::string>;

// Every row, blank lines skipped; an error text for an unterminated quote.
Result<std::vector<CsvRow>> parse_csv(std::string_view text);

// One row as parse_csv reads it back, with its line end.
std::string csv_line(const CsvRow& row);

}  // namespace veltra::fleet
