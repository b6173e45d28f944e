// CSV plans read on their own: the header, each row's host and values, one
// row per unit (by the address a host reaches, names looked up by a stand-in
// here) and values that tell units apart planned once; every refusal names
// the file and where.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "fleet/input/csv_plan.h"
#include "link/core/hex.h"
#include "tests/fleet/scratch_file.h"

namespace veltra::fleet {
namespace {

using link::Code;
using Planned = std::map<std::string, std::map<Code, std::string>>;  // host -> setting -> value

// Written addresses reach themselves; the names hall-1 and hall-2 reach
// 10.0.0.1 and 10.0.0.2; any other name reaches nothing.
std::vector<std::optional<link::Ipv4>> stand_in_lookup(const std::vector<std::string>& hosts) {
  // One answer is pushed per host, in the hosts' order, so the caller can pair each answer with
  // its host by index.
  std::vector<std::optional<link::Ipv4>> out;
  for (const std::string& host : hosts) {
    // A dotted address is tried first, so a written address resolves to itself before the name
    // check is reached.
    if (const auto address = link::parse_ipv4(host)) {
      out.push_back(address);
    } else if (host == "hall-1" || host == "hall-2") {
      // The name's last character gives the final octet: for "hall-2", '2' - '0' is 2, so the host
      // reaches 10.0.0.2. This works only because the branch admits just these two names, and each
      // ends in a digit.
      out.push_back(link::Ipv4{10, 0, 0, static_cast<std::uint8_t>(host.back() - '0')});
    } else {
      // An unknown name keeps its place with no address. The reading case "elsewhere" expects such
      // a host to be planned under its written name.
      out.push_back(std::nullopt);
    }
  }
  return out;
}

// Turns a plan into host -> setting -> printed value, so cases compare plain strings. Each change
// is applied alone to a fresh UnitSettings and printed with value_text. The expected text is
// therefore the value as the settings code formats it: a MAC written with colons reads back with
// dashes.
Planned planned(const CsvPlan& plan) {
  Planned out;
  for (const auto& [host, changes] : plan.changes) {
    // operator[] inserts an empty map here, so a host whose row changes nothing still appears.
    // Without this line, the "elsewhere" case would lose its host from the comparison.
    out[host];  // a row without changes still plans its unit
    for (const Change& c : changes) {
      // A fresh unit for each change keeps one change from showing in another's printed value.
      link::UnitSettings unit;
      apply_changes(unit, {c});
      out[host][c.info.code] = value_text(unit, c.info.code);
    }
  }
  return out;
}

TEST(CsvPlan, ReadsEveryRowsHostAndChanges) {
  const struct {
    const char* what;
    std::string csv;
    std::vector<std::string> hosts;
    Planned changes;
  } cases[] = {
      {"rows in order, empty cells change nothing",
       "host,HOSTNAME,NTP\r\n10.0.0.7,hall-7,on\r\nhall-1,,off\r\n",
       {"10.0.0.7", "hall-1"},
       {{"10.0.0.7", {{Code::HOSTNAME, "hall-7"}, {Code::NTP, "on"}}}, {"hall-1", {{Code::NTP, "off"}}}}},
      {"column names in any case, spaces around them",
       " HOST , hostname \n10.0.0.7,a\n",
       {"10.0.0.7"},
       {{"10.0.0.7", {{Code::HOSTNAME, "a"}}}}},
      {"host in any column, a short row",
       "MAC,Host,MAIL_NAME\n02:00:00:00:00:01,10.0.0.7\n",
       {"10.0.0.7"},
       {{"10.0.0.7", {{Code::MAC, "02-00-00-00-00-01"}}}}},
      {"a spreadsheet's byte-order mark and UTF-8 text",
       "\xEF\xBB\xBFhost,MAIL_NAME\n10.0.0.7,caf\xC3\xA9\n",
       {"10.0.0.7"},
       {{"10.0.0.7", {{Code::MAIL_NAME, "caf\xE9"}}}}},
      {"quoted cells",
       "host,MAIL_NAME\n\"10.0.0.7\",\"a, \"\"b\"\"\"\n",
       {"10.0.0.7"},
       {{"10.0.0.7", {{Code::MAIL_NAME, "a, \"b\""}}}}},
      {"a header alone plans nothing", "host,NTP\n", {}, {}},
      {"a name that reaches nothing is planned as written", "host\nelsewhere\n", {"elsewhere"}, {{"elsewhere", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument is the name that every message starts with. The lookup is asked about
    // the hosts the rows give.
    const auto plan = plan_from_text(c.csv, "plan.csv", stand_in_lookup);
    ASSERT_TRUE(plan) << plan.error().text;
    // Hosts keep row order and their written spelling, not the address they reach: "hall-1" stays
    // "hall-1".
    EXPECT_EQ(plan->hosts, c.hosts);
    EXPECT_EQ(planned(*plan), c.changes);
    // Each row's unit is expected at its host by the MAC the row gives it.
    ASSERT_EQ(plan->targets.size(), c.hosts.size());
    for (std::size_t i = 0; i < c.hosts.size(); ++i) {
      EXPECT_EQ(plan->targets[i].host, c.hosts[i]);
      // at() throws for a host missing from the table, so every expected host must also be listed
      // under changes, even with no settings.
      const auto& row = c.changes.at(c.hosts[i]);
      const auto mac = row.find(Code::MAC);
      // A row without a MAC cell must leave the target's mac empty. A row with one must match the
      // text format_mac prints, e.g. "02:00:00:00:00:01" compares as "02-00-00-00-00-01".
      EXPECT_EQ(plan->targets[i].mac ? link::format_mac(*plan->targets[i].mac) : "",
                mac == row.end() ? "" : mac->second);
    }
  }
}

TEST(CsvPlan, EveryRefusalNamesTheFileAndWhere) {
  const struct {
    const char* what;
    std::string csv;
    const char* said;
  } cases[] = {
      {"nothing", "", "plan.csv: empty"},
      {"blank lines only", "\r\n\n", "plan.csv: empty"},
      {"an unclosed quote", "host,NTP\n10.0.0.7,\"on\n", "plan.csv: line 2: a quoted field is not closed"},
      {"no host column", "HOSTNAME\nhall\n", "plan.csv: no 'host' column"},
      {"two host columns", "host,Host\n", "plan.csv: column 2: a second 'host' column"},
      {"an unknown column", "host,HOSTNAM\n", "plan.csv: column 2: unknown setting 'HOSTNAM'"},
      {"an empty column name", "host,NTP,\n", "plan.csv: column 3: unknown setting ''"},
      {"a read-only column", "host,DYNAMIC_IP\n", "plan.csv: column 2: DYNAMIC_IP is read-only"},
      {"a column twice", "host,NTP,ntp\n", "plan.csv: column 3: NTP is given twice"},
      {"more cells than columns", "host,NTP\n10.0.0.7,on,x\n", "plan.csv: row 2: more cells than columns"},
      {"no host", "host,NTP\n,on\n", "plan.csv: row 2: no host"},
      {"an address with leading zeros", "host\n010.0.0.7\n", "plan.csv: row 2: 010.0.0.7: not a dotted IPv4 address"},
      {"a host twice", "host\nhall-1\n10.0.0.7\nhall-1\n", "plan.csv: row 4: host hall-1 is planned twice"},
      {"a name and its address", "host\n10.0.0.1\nhall-1\n",
       "plan.csv: row 3: host hall-1 names the unit of row 2 (10.0.0.1): the unit is planned twice"},
      {"a value that does not fit", "host,NTP\n10.0.0.7,maybe\n", "plan.csv: row 2: NTP: expected on or off"},
      {"a text longer than may be typed", "host,HOSTNAME\n10.0.0.7,1234567890123\n",
       "plan.csv: row 2: HOSTNAME: at most 12 characters"},
      {"a text that is not UTF-8", "host,MAIL_NAME\n10.0.0.7,\xE9t\xE9s\n",
       "plan.csv: row 2: MAIL_NAME: not UTF-8 text"},
      {"a Latin-1 letter last in a cell", "host,MAIL_NAME\n10.0.0.7,caf\xE9\n",
       "plan.csv: row 2: MAIL_NAME: not UTF-8 text"},
      {"a character cut short last in a cell", "host,MAIL_NAME,NTP\n10.0.0.7,a\xF0\x9F\x98,on\n",
       "plan.csv: row 2: MAIL_NAME: not UTF-8 text"},
      {"a control character", "host,MAIL_NAME\n10.0.0.7,a\tb\n",
       "plan.csv: row 2: MAIL_NAME: holds the control character U+0009"},
      // A file's words are quoted as a person reads them, never as bytes a
      // terminal would act on.
      {"an escape sequence in a column's name", "host,a\x1B]0;x\x07\n",
       "plan.csv: column 2: unknown setting 'a\\x1B]0;x\\x07'"},
      {"a host twice, with a control character", "host\na\rb\na\rb\n",
       "plan.csv: row 3: host a\\x0Db is planned twice"},
      {"a host that is almost an address", std::string("host\n10001\0\n", 12),
       "plan.csv: row 2: 10001\\x00: not a dotted IPv4 address"},
      {"bytes that are no UTF-8 in a column's name", "host,caf\xE9\n",
       "plan.csv: column 2: unknown setting 'caf\uFFFD'"},
      {"one MAC for two units, in two spellings", "host,MAC\n10.0.0.7,02-00-00-00-00-01\n10.0.0.8,02:00:00:00:00:01\n",
       "plan.csv: row 3: MAC 02:00:00:00:00:01 is planned for row 2 too"},
      {"one host name for two units, in two cases", "host,HOSTNAME\n10.0.0.7,Hall\n10.0.0.8,hall\n",
       "plan.csv: row 3: HOSTNAME hall is planned for row 2 too"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto plan = plan_from_text(c.csv, "plan.csv", stand_in_lookup);
    // ASSERT ends this case, so error() is never read on a plan that holds a value.
    ASSERT_FALSE(plan);
    // The whole message is printed on a mismatch, which shows how the wording differs.
    EXPECT_NE(plan.error().text.find(c.said), std::string::npos) << plan.error().text;
  }
}

// The file reader takes the same road, after its bound.
TEST(CsvPlan, AFileIsReadWithinItsBound) {
  // The directory and every scratch file in it are removed when the test ends.
  QTemporaryDir dir;
  const QByteArray plan = "host,NTP\n10.0.0.7,on\n";
  // plan_from_csv takes the path and the name to use in messages, as plan_from_text does.
  const auto read = plan_from_csv({scratch_file(dir, "plan.csv", plan), "plan.csv"});
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->hosts, std::vector<std::string>{"10.0.0.7"});
  // The padding makes the file exactly one byte longer than kCsvPlan.limit: plan.size() + (limit -
  // plan.size() + 1). The padding is only newlines, and blank lines add no rows, so the text
  // itself is a valid plan and only its size can be refused.
  const QByteArray over_bound = plan + QByteArray(static_cast<qsizetype>(kCsvPlan.limit) - plan.size() + 1, '\n');
  const auto over = plan_from_csv({scratch_file(dir, "over.csv", over_bound), "over.csv"});
  ASSERT_FALSE(over);
  // Unlike the refusal table, this is an exact match: the size message is the whole error text.
  EXPECT_EQ(over.error().text, "over.csv: larger than 16 MiB, more than a CSV plan holds");
}

}  // namespace
}  // namespace veltra::fleet
