// Settings as the user writes them, CSV plans and command-line options.
#include <gtest/gtest.h>

#include "cli/options.h"
#include "cli/setting_values.h"
#include "cli_harness.h"
#include "fleet/input/csv.h"

namespace veltra::cli {
namespace {

using fleet::CsvRow;
using fleet::parse_csv;
using fleet::plain_cell;
using fleet::spreadsheet_cell;

// Keys match in any case, booleans take on, 0 and yes but not maybe, and an IPv4 address needs
// four decimal parts from 0 to 255.
TEST(SettingValues, AssignmentsAreCheckedBeforeAnythingIsSent) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"dhcp=on", true},
      {"NTP=0", true},
      {"NTP_STATIC=yes", true},
      {"DHCP=maybe", false},
      {"GATEWAY=10.0.0.1", true},
      {"GATEWAY=10.0.0.256", false},
      {"GATEWAY=10.0.0", false},
      {"GATEWAY=0.0.0.0", true},
      {"GATEWAY=010.0.0.1", false},  // octal to some readers, decimal to others
      {"MAC=02-00-5e-10-00-01", true},
      {"MAC=02:00:5E:10:00:01", true},
      {"MAC=02-00-5G-10-00-01", false},
      {"MAC=02005E100001", false},
      {"HOSTNAME=", true},
      {"HOSTNAME=twelve-chars", true},
      {"HOSTNAME=thirteen-chars", false},
      {"HOSTNAME=\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       true},  // 12 of the unit's bytes
      {"MAIL_PASS=fifteen-chars-x", true},
      {"MAIL_PASS=sixteen-chars-bad", false},
      {"DYNAMIC_IP=10.0.0.9", false},
      {"COLOUR=red", false},
      {"HOSTNAME", false},
      {"=x", false},
  };
  // HOSTNAME passes at 12 characters and is refused at 14, and MAIL_PASS passes at 15 and is
  // refused at 17; a MAC needs dash or colon separators in either letter case, and an assignment
  // needs both a key and an equals sign.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_assignment(c.text).has_value(), c.accepted) << c.text;
  }
}

// Every setting in write order is shown, parsed back and applied to a default UnitSettings, so
// each field is overwritten and equality proves that value_shown and parse_assignment agree.
TEST(SettingValues, TextFormReadsBackAsTheSameSettings) {
  link::UnitSettings s;
  s.dhcp = true;
  s.hostname = "unit 7";
  s.mac = {0x02, 0x00, 0x5E, 0xAB, 0xCD, 0xEF};
  s.ntp_server = {10, 0, 0, 123};
  s.mail_pass = "p\xE9ss";  // a byte beyond ASCII survives
  Changes changes;
  for (const auto& info : link::settings_in_write_order()) {
    const auto c = parse_assignment(std::string(info.key) + "=" + value_shown(s, info.code));
    ASSERT_TRUE(c) << info.key;
    changes.push_back(*c);
  }
  link::UnitSettings back;
  apply_changes(back, changes);
  EXPECT_EQ(back, s);

  // With true the JSON includes MAIL_PASS, so the round trip can restore it; with false it is left
  // out.
  const auto from_json = changes_from_json(settings_json(s, true));
  ASSERT_TRUE(from_json);
  link::UnitSettings via_json;
  apply_changes(via_json, *from_json);
  EXPECT_EQ(via_json, s);
  EXPECT_FALSE(settings_json(s, false).contains("MAIL_PASS"));
}

// DHCP is refused as a number and as the strings "on" and "sometimes", although the command line
// accepts on; a non-string HOSTNAME, an unknown key or a character beyond U+00FF also fails the
// whole object.
TEST(SettingValues, JsonValuesOfTheWrongShapeAreRefused) {
  const std::vector<QJsonObject> bad = {
      {{"DHCP", 1}},
      {{"HOSTNAME", 7}},
      {{"GATEWAY", true}},
      {{"DHCP", "sometimes"}},
      {{"DHCP", "on"}},
      {{"NOPE", "x"}},
      {{"HOSTNAME", QString::fromUtf8("caf\u00e9\u20ac")}},
  };
  for (const auto& o : bad) {
    EXPECT_FALSE(changes_from_json(o)) << o.keys().join(",").toStdString();
  }
}

TEST(Csv, QuotedFieldsBlankLinesAndLineEnds) {
  // The byte-order mark is dropped from the first cell, CRLF ends a line, a quoted field keeps its
  // comma and turns doubled quotes into one, and the blank line is skipped, giving three rows.
  const auto parsed = parse_csv("\xEF\xBB\xBFhost,HOSTNAME\r\n127.0.0.1,\"a, \"\"b\"\"\"\n\n127.0.0.2,\n");
  ASSERT_TRUE(parsed);
  const std::vector<CsvRow>& rows = *parsed;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (CsvRow{"host", "HOSTNAME"}));
  EXPECT_EQ(rows[1], (CsvRow{"127.0.0.1", "a, \"b\""}));
  // A trailing comma yields an empty last cell rather than a shorter row.
  EXPECT_EQ(rows[2], (CsvRow{"127.0.0.2", ""}));
  // A quote left open at the end of input refuses the whole text.
  EXPECT_FALSE(parse_csv("host\n\"open"));
}

// A report's cell that a spreadsheet would run gets one leading quote, and a
// plan made of the report reads it back exactly; every other cell, quotes
// and all, is left as it is both ways.
TEST(Csv, SpreadsheetFormulasAreMadeTextAndReadBackExactly) {
  const struct {
    std::string cell, written;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
      {"+1", "'+1"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tcmd", "'\tcmd"},
      {"\rcmd", "'\rcmd"},
      {"'=x", "''=x"},  // a quote the cell holds before a formula stays the cell's
      {"''-1", "'''-1"},
      {"'quoted'", "'quoted'"},
      {"''", "''"},
      {"a=b", "a=b"},
      {"", ""},
      {"00-1A-2B-3C-4D-5E", "00-1A-2B-3C-4D-5E"},
  };
  // Both directions are checked per case: "''-1" has quotes then a minus, so one more quote is
  // added and plain_cell strips just that one, while "'quoted'" has no formula character after its
  // quote and passes unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(spreadsheet_cell(c.cell), c.written) << c.cell;
    EXPECT_EQ(plain_cell(c.written), c.cell) << c.written;
  }
}

// Covers an inline value after =, an alias whose value is the next argument, and -- ending options
// so that a later dash word is positional.
TEST(Options, ValuesFlagsAliasesAndTheEndOfOptions) {
  const auto parsed = parse_options({"a", "--jobs=4", "-o", "out", "--json", "--", "--not-an-option"},
                                    {{"--jobs", true}, {"--output", true, "-o"}, {"--json", false}});
  ASSERT_TRUE(parsed);
  const ParsedOptions& p = *parsed;
  EXPECT_EQ(p.positional, (std::vector<std::string>{"a", "--not-an-option"}));
  EXPECT_EQ(p.value("--jobs"), "4");
  EXPECT_EQ(p.value("--output"), "out");
  EXPECT_TRUE(p.has("--json"));
  // Refused: an unknown option, a value option with nothing after it, and a flag given a value.
  EXPECT_FALSE(parse_options({"--bogus"}, {}));
  EXPECT_FALSE(parse_options({"--jobs"}, {{"--jobs", true}}));
  EXPECT_FALSE(parse_options({"--json=1"}, {{"--json", false}}));
}

}  // namespace
}  // namespace veltra::cli

namespace veltra::cli {
namespace {

TEST(Conventions, EveryCommandHasHelpAndTheToolItsVersion) {
  for (const std::string command : {"discover", "get", "set", "export", "import", "upload", "wsf"}) {
    const auto r = harness::veltra({command, "--help"});
    EXPECT_EQ(r.code, 0) << command << r.err;
    // rfind from position 0 can match only at the start, so this checks that the help output
    // begins with the usage line.
    EXPECT_EQ(r.out.rfind("usage: veltra " + command, 0), 0u) << command << r.out;
  }
  // VELTRA_TEST_VERSION is pasted into the literal, so the output must begin with veltra, the
  // version and a newline.
  EXPECT_EQ(harness::veltra({"--version"}).out.rfind("veltra " VELTRA_TEST_VERSION "\n", 0), 0u);
  const auto unknown = harness::veltra({"frobnicate"});
  EXPECT_EQ(unknown.code, kExitUsage);
  EXPECT_NE(unknown.err.find("unknown command frobnicate"), std::string::npos);
}

}  // namespace
}  // namespace veltra::cli
