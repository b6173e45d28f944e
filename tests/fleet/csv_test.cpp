// CSV as spreadsheets write it: what the reader makes of quotes, line ends,
// blank lines and a byte-order mark, where it says an unclosed quote began,
// and rows the writer makes that the reader gives back as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet/input/csv.h"

namespace veltra::fleet {
namespace {

using Rows = std::vector<CsvRow>;

TEST(Csv, ReadsRowsAsSpreadsheetsWriteThem) {
  const struct {
    const char* what;
    std::string text;
    Rows rows;
  } cases[] = {
      {"LF lines", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"CRLF lines, the last without its end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"quoted comma, quote and line end",
       "\"x,y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\n",
       {{"x,y", "say \"hi\"", "two\r\nlines"}}},
      {"blank lines are no rows", "\n\r\na\n\n", {{"a"}}},
      {"a line of empty cells is a row", ",\n", {{"", ""}}},
      {"a quoted empty cell is a row", "\"\"\n", {{""}}},
      {"spaces are kept", " a , b \n", {{" a ", " b "}}},
      {"a CR alone stays in its cell", "a\rb\n", {{"a\rb"}}},
      {"a spreadsheet's byte-order mark goes", "\xEF\xBB\xBFhost\n", {{"host"}}},
      {"only at the start",
       "a\n\xEF\xBB\xBF"
       "b\n",
       {{"a"},
        {"\xEF\xBB\xBF"
         "b"}}},
      {"bytes that are no text stay as they are", std::string("\xE9\0x\n", 4), {{std::string("\xE9\0x", 3)}}},
      {"nothing at all", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rows = parse_csv(c.text);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows, c.rows);
  }
}

TEST(Csv, AnUnclosedQuoteIsRefusedAtTheLineItOpens) {
  const struct {
    std::string text;
    const char* said;
  } cases[] = {
      {"a,\"b", "line 1: a quoted field is not closed"},
      {"a\nb,\"c\nd\n", "line 2: a quoted field is not closed"},
      {"\"x\ny\"\n\"z", "line 3: a quoted field is not closed"},  // a line end inside quotes counts
      {"\xEF\xBB\xBF\"", "line 1: a quoted field is not closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto rows = parse_csv(c.text);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error(), c.said);
  }
}

// What the writer makes of a row, and that the reader gives it back.
TEST(Csv, EveryRowWrittenIsReadBackAsItWas) {
  const struct {
    CsvRow row;
    const char* line;
  } cases[] = {
      {{"a", "b"}, "a,b\r\n"},
      {{"x,y", "say \"hi\"", "two\nlines", "cr\r"}, "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\"\r\n"},
      {{" lead", "trail ", ""}, "\" lead\",\"trail \",\r\n"},
      {{""}, "\"\"\r\n"},  // else a blank line, which is no row
      {{"\xEF\xBB\xBF"
        "a"},
       "\"\xEF\xBB\xBF"
       "a\"\r\n"},  // else taken for a byte-order mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(csv_line(c.row), c.line);
    const auto back = parse_csv(csv_line(c.row));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, Rows{c.row});
  }
}

}  // namespace
}  // namespace veltra::fleet
