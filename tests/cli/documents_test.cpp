// Settings documents and CSV plans read strictly: a key or column given
// twice is refused by name, and a file that cannot be read as text is a bad
// file. Units on 127.0.121.20 to .39.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

std::string write_file(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
  const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

struct BadFile {
  const char* what;
  bool csv;  // a CSV plan, else a JSON document
  std::string file;
  const char* said;  // what the refusal says, naming the setting where there is one
};

// Each file is refused as a bad file, saying what it should, and nothing is
// sent to the unit.
void expect_refused(const std::string& host, const sim::SimUnit& unit, const std::vector<BadFile>& cases) {
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const std::string file = write_file(dir, c.csv ? "plan.csv" : "doc.json", c.file);
    const ToolRun r = c.csv ? veltra({"import", "--csv", file}) : veltra({"import", host, file});
    EXPECT_EQ(r.code, kExitBadFile) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << "\n" << r.err;
  }
  EXPECT_TRUE(unit.received().empty());
}

TEST(StrictDocuments, WhatWouldBeReadTwoWaysOrNotAsWrittenIsRefusedByName) {
  const std::string host = "127.0.121.25";
  auto unit = start_unit(host);
  expect_refused(host, *unit,
                 {
                     {"a key twice", false, R"({"MAIL_SMTP": "first", "MAIL_SMTP": "second"})",
                      "MAIL_SMTP is given twice"},
                     {"a key twice, in two cases", false, R"({"settings": {"MAIL_SMTP": "a", "mail_smtp": "b"}})",
                      "MAIL_SMTP is given twice"},
                     {"a column twice", true, "host,HOSTNAME,hostname\n" + host + ",a,b\n", "HOSTNAME is given twice"},
                     {"a read-only column", true, "host,DYNAMIC_IP\n" + host + ",10.0.0.1\n",
                      "DYNAMIC_IP is read-only"},
                     {"a flag as a number", false, R"({"DHCP": 1})", "DHCP: expected true or false"},
                     {"a flag as a word", false, R"({"DHCP": "on"})", "DHCP: expected true or false"},
                     {"another format", false, R"({"format": "other-tool", "settings": {"NTP": true}})", "format"},
                     {"another version", false,
                      R"({"format": "veltra-settings", "version": 2, "settings": {"NTP": true}})", "version"},
                 });
}

// A lone surrogate is named as such, never as the U+FFFD it would become.
TEST(StrictDocuments, TextThatIsNotTextIsABadFile) {
  const std::string host = "127.0.121.26";
  auto unit = start_unit(host);
  expect_refused(host, *unit,
                 {
                     {"a raw control character in a JSON string", false, "{\"MAIL_NAME\": \"a\x01" "b\"}",
                      "U+0001"},
                     {"a lone surrogate", false, R"({"MAIL_NAME": "a\ud800b"})", "lone surrogate, U+D800"},
                     {"CSV that is not UTF-8", true, "host,HOSTNAME\n" + host + ",\xE9t\xE9\n", "not UTF-8"},
                 });
}

}  // namespace
}  // namespace veltra::cli
