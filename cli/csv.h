#pragma once
// Comma-separated rows as spreadsheets write them: fields may be quoted with
// ", a doubled "" stands for one quote, quoted fields may hold commas and
// line ends; lines end in LF or CRLF.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::cli {

using CsvRow = std::vector<std::string>;

// Every row, blank lines skipped; an error text for an unterminated quote.
std::optional<std::string> parse_csv(std::string_view text, std::vector<CsvRow>& rows);

}  // namespace veltra::cli
