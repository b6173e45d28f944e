/*
 * Reads and writes CSV text. parse_csv walks the text one character at a time, switching between a
 * quoted and an unquoted state, and csv_line writes a row so that parse_csv gives back the same
 * cells. spreadsheet_cell and plain_cell are a matched pair that add and remove one leading single
 * quote before formula characters.
 */
#include "fleet/input/csv.h"

namespace veltra::fleet {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Result<std::vector<CsvRow>> parse_csv(std::string_view text) {
  std::vector<CsvRow> rows;
  if (text.substr(0, 3) == kByteOrderMark) text.remove_prefix(3);  // as spreadsheets write it
  CsvRow row;
  std::string field;
  bool quoted = false;
  bool row_has_content = false;
  int line = 1;
  int quote_line = 0;
  // A row is kept only if it had text, a quote, or more than one field. An empty line yields one
  // empty field and is dropped, while a line holding just a comma yields two fields and is kept.
  auto end_row = [&] {
    row.push_back(field);
    field.clear();
    if (row_has_content || row.size() > 1) rows.push_back(row);
    row.clear();
    row_has_content = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes, a doubled quote is one literal quote and a lone quote closes the field.
      // Text after the closing quote joins the same field, so "ab"cd reads as abcd.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      quote_line = line;
      row_has_content = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // the LF ends the row
    } else if (c == '\n') {
      end_row();
      ++line;
    } else {
      field += c;
      row_has_content = true;
    }
  }
  if (quoted) return fail("line " + std::to_string(quote_line) + ": a quoted field is not closed");
  // Ends the last row when the text does not finish with a line break.
  if (row_has_content || !row.empty()) end_row();
  return rows;
}

namespace {

// Quotes, then a character a spreadsheet starts a formula with.
bool quoted_formula_start(const std::string& cell, std::size_t quotes_at_least) {
  const std::size_t first = cell.find_first_not_of('\'');
  // With quotes_at_least 1, '=1 qualifies but =1 does not, so plain_cell turns '=1 back into =1
  // after spreadsheet_cell turned =1 into '=1. A cell made only of quotes never qualifies.
  if (first == std::string::npos || first < quotes_at_least) return false;
  return std::string_view("=+-@\t\r").find(cell[first]) != std::string_view::npos;
}

}  // namespace

std::string spreadsheet_cell(std::string cell) {
  if (quoted_formula_start(cell, 0)) cell.insert(0, 1, '\'');
  return cell;
}

std::string plain_cell(std::string cell) {
  if (quoted_formula_start(cell, 1)) cell.erase(0, 1);
  return cell;
}

std::string csv_line(const CsvRow& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::string& field = row[i];
    if (i > 0) out += ',';
    // Quoted when a reader would otherwise split it, join it or trim it, take
    // the row for a blank line, or take its start for a byte-order mark.
    const bool quote = field.find_first_of(",\"\r\n") != std::string::npos ||
                       (!field.empty() && (field.front() == ' ' || field.back() == ' ')) ||
                       (row.size() == 1 && field.empty()) || field.rfind(kByteOrderMark, 0) == 0;
    if (!quote) {
      out += field;
      continue;
    }
    out += '"';
    for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += '"';
  }
  return out + "\r\n";
}

}  // namespace veltra::fleet
