// Settings documents and CSV plans read strictly: a backup always restores
// what its unit held, a key or column given twice is refused by name, and a
// file that cannot be read as text is a bad file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

// Texts a unit may hold that no one could type: a control character, DEL, and
// a host name of the thirteen bytes a unit answers with (one more than the
// window lets an operator type).
link::UnitSettings unusual_settings() {
  link::UnitSettings s = sim::default_settings();
  s.hostname =
      "ab\x01"
      "cdefghijkl";
  s.mail_pass = "p\x7Fw";
  s.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x21};
  return s;
}

TEST(Backup, AnExportRestoresWhatItsUnitHeldByteForByte) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  const link::UnitSettings held = unusual_settings();
  ASSERT_EQ(held.hostname.size(), 13u);
  auto& unit = units.start(net.at(21), held);
  auto& other = units.start(net.at(22));
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("backup.json")).toStdString();
  ASSERT_EQ(veltra({"export", net.at(21), "-o", file, "--show-secrets"}).code, 0);

  link::UnitSettings drifted = held;
  drifted.hostname = "drifted";
  drifted.mail_pass = "changed";
  unit.set_settings(drifted);
  const ToolRun restored = veltra({"import", net.at(21), file, "--verify"});
  EXPECT_EQ(restored.code, 0) << restored.err;
  EXPECT_EQ(unit.settings(), held);

  // Another unit keeps its own identity and takes the rest, password included.
  const ToolRun copied = veltra({"import", net.at(22), file});
  EXPECT_EQ(copied.code, 0) << copied.err;
  EXPECT_EQ(other.settings().hostname, sim::default_settings().hostname);
  EXPECT_EQ(other.settings().mail_pass, held.mail_pass);
}

// A value no unit could have produced is refused only where it would be
// written: an identity setting of another unit's document is kept anyway.
TEST(Backup, AValueNoUnitHoldsIsRefusedOnlyWhereItWouldBeWritten) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  link::UnitSettings source = sim::default_settings();
  source.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x23};
  auto& own = units.start(net.at(23), source);
  auto& other = units.start(net.at(24));
  QTemporaryDir dir;
  const std::string too_long = write_file(dir, "long.json",
                                          R"({"format": "veltra-settings", "version": 1, "mac": "02-00-00-00-00-23",
          "settings": {"HOSTNAME": "fourteen-bytes", "MAIL_SMTP": "smtp.example"}})");
  const ToolRun kept = veltra({"import", net.at(24), too_long});
  EXPECT_EQ(kept.code, 0) << kept.err;
  EXPECT_EQ(other.settings().mail_smtp, "smtp.example");

  const ToolRun refused = veltra({"import", net.at(23), too_long});
  EXPECT_EQ(refused.code, kExitBadFile) << refused.err;
  EXPECT_NE(refused.err.find("HOSTNAME"), std::string::npos) << refused.err;
  EXPECT_TRUE(writes_to(own).empty());

  // Written to every unit: refused before anything is sent. (Not named
  // nul.json: Windows opens its null device under that name.)
  const std::string zero_byte = write_file(dir, "zero-byte.json", R"({"MAIL_SMTP": "a\u0000b"})");
  const ToolRun refused_all = veltra({"import", net.at(24), zero_byte});
  EXPECT_EQ(refused_all.code, kExitBadFile) << refused_all.err;
  EXPECT_NE(refused_all.err.find("MAIL_SMTP"), std::string::npos) << refused_all.err;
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
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  const std::string host = net.at(25);
  auto& unit = units.start(host);
  expect_refused(
      host, unit,
      {
          {"a key twice", false, R"({"MAIL_SMTP": "first", "MAIL_SMTP": "second"})", "MAIL_SMTP is given twice"},
          {"a key twice, in two cases", false, R"({"settings": {"MAIL_SMTP": "a", "mail_smtp": "b"}})",
           "MAIL_SMTP is given twice"},
          {"a column twice", true, "host,HOSTNAME,hostname\n" + host + ",a,b\n", "HOSTNAME is given twice"},
          {"a read-only column", true, "host,DYNAMIC_IP\n" + host + ",10.0.0.1\n", "DYNAMIC_IP is read-only"},
          {"a flag as a number", false, R"({"DHCP": 1})", "DHCP: expected true or false"},
          {"a flag as a word", false, R"({"DHCP": "on"})", "DHCP: expected true or false"},
          {"another format", false, R"({"format": "other-tool", "settings": {"NTP": true}})", "format"},
          {"another version", false, R"({"format": "veltra-settings", "version": 2, "settings": {"NTP": true}})",
           "version"},
      });
}

// A lone surrogate is named as such, never as the U+FFFD it would become.
TEST(StrictDocuments, TextThatIsNotTextIsABadFile) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  const std::string host = net.at(26);
  auto& unit = units.start(host);
  expect_refused(host, unit,
                 {
                     {"a raw control character in a JSON string", false,
                      "{\"MAIL_NAME\": \"a\x01"
                      "b\"}",
                      "U+0001"},
                     {"a lone surrogate", false, R"({"MAIL_NAME": "a\ud800b"})", "lone surrogate, U+D800"},
                     {"CSV that is not UTF-8", true, "host,HOSTNAME\n" + host + ",\xE9t\xE9\n", "not UTF-8"},
                 });
}

}  // namespace
}  // namespace veltra::cli
