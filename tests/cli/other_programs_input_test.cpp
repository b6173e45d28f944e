// Input as other programs hand it over: a document or plan on standard input
// (`veltra export A | veltra import B -`), files that editors begin with a
// byte-order mark, and an inventory report that went through a spreadsheet
// and back as a plan.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"
#include "fleet/input/csv.h"

namespace veltra::cli {
namespace {

using namespace harness;

const std::string kByteOrderMark = "\xEF\xBB\xBF";

TEST(StandardInput, ADocumentOrAPlanComesFromStandardInput) {
  tests::SimUnits units;
  link::UnitSettings source_settings = sim::default_settings();
  source_settings.mail_smtp = "smtp.source.example";
  units.start(address(70), source_settings);
  auto& target = units.start(address(71));
  const ToolRun exported = veltra({"export", address(70)});
  ASSERT_EQ(exported.code, 0) << exported.err;
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"an export piped into import", {"import", address(71), "-", "--dry-run"}, exported.out},
      {"a plan piped into import --csv",
       {"import", "--csv", "-", "--dry-run"},
       "host,MAIL_SMTP\n" + address(71) + ",smtp.source.example\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun r = veltra(c.args, c.input);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("MAIL_SMTP: mail.example.com \u2192 smtp.source.example"), std::string::npos) << r.out;
  }
  EXPECT_TRUE(writes_to(target).empty());

  // Standard input is one stream; a file that is not there says why.
  QTemporaryDir dir;
  const std::string missing = dir.filePath(QStringLiteral("missing.json")).toStdString();
  const struct {
    std::vector<std::string> args;
    int code;
    std::string said;
  } refused[] = {
      {{"import", "--hosts", "-", "-"},
       kExitUsage,
       "standard input holds either the hosts (--hosts -) or the document"},
      {{"import", address(71), missing}, kExitBadFile, "cannot read " + missing + ": No such file or directory"},
      {{"import", "--csv", missing}, kExitBadFile, "cannot read " + missing + ": No such file or directory"},
  };
  for (const auto& c : refused) {
    const ToolRun r = veltra(c.args, address(71) + "\n");
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// The mark an editor puts first is no part of the first host, key or column.
TEST(ByteOrderMark, IsTakenOffEveryTextFile) {
  tests::SimUnits units;
  units.start(address(72));
  QTemporaryDir dir;
  const std::string silent = address(73);
  const std::string hosts = write_file(dir, "hosts.txt", kByteOrderMark + silent + "\n" + address(72) + "\n");
  const std::string failed = dir.filePath(QStringLiteral("failed.txt")).toStdString();
  const ToolRun listed =
      veltra({"get", "--hosts", hosts, "--timeout", "100", "--retries", "0", "--failed-hosts", failed});
  EXPECT_EQ(listed.code, kExitFailed) << listed.err;
  EXPECT_NE(listed.err.find("veltra: " + silent + ": no response"), std::string::npos) << listed.err;
  EXPECT_EQ(listed.err.find(kByteOrderMark), std::string::npos) << listed.err;
  EXPECT_EQ(listed.out.find(kByteOrderMark), std::string::npos) << listed.out;
  const std::string file = read_file(failed);
  EXPECT_EQ(file.substr(file.find('\n') + 1), silent + "\n") << file;

  const std::string document =
      write_file(dir, "unit.json", kByteOrderMark + R"({"settings":{"MAIL_SMTP":"bom.example"}})");
  const std::string plan =
      write_file(dir, "plan.csv", kByteOrderMark + "host,MAIL_SMTP\n" + address(72) + ",bom.example\n");
  for (const auto& args : {std::vector<std::string>{"import", address(72), document, "--dry-run"},
                           std::vector<std::string>{"import", "--csv", plan, "--dry-run"}}) {
    const ToolRun r = veltra(args);
    EXPECT_EQ(r.code, 0) << args[2] << "\n" << r.err;
    EXPECT_NE(r.out.find("MAIL_SMTP: mail.example.com \u2192 bom.example"), std::string::npos) << r.out;
  }
}

// Texts anyone on the network may set become text in the report, not
// formulas; cut down to a plan, the report writes the unit's values back
// as they were.
TEST(SpreadsheetFormulas, TheInventoryCsvHoldsNoFormulaAndComesBackAsAPlan) {
  tests::SimUnits units;
  link::UnitSettings held = sim::default_settings();
  held.mail_name = "=HYPERLINK(\"x\")";
  held.hostname = "-5";
  held.mail_rcpt = "@ops";
  units.start(address(74), held);
  QTemporaryDir dir;
  const std::string report = dir.filePath(QStringLiteral("fleet.csv")).toStdString();
  const ToolRun r = veltra({"inventory", "--address", address(74), "--timeout", "300", "--no-remember", "-o", report});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto rows = fleet::parse_csv(read_file(report));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  const fleet::CsvRow& header = rows->front();
  const fleet::CsvRow& row = rows->back();
  auto cell = [&](const std::string& column) {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == column) return row.at(i);
    return std::string("(no column)");
  };
  EXPECT_EQ(cell("MAIL_NAME"), "'=HYPERLINK(\"x\")");
  EXPECT_EQ(cell("HOSTNAME"), "'-5");
  EXPECT_EQ(cell("MAIL_RCPT"), "'@ops");
  EXPECT_EQ(cell("address"), address(74));

  // The columns of a plan, cut from the report as a spreadsheet would save them.
  const std::string plan =
      write_file(dir, "plan.csv",
                 fleet::csv_line({"host", "HOSTNAME", "MAIL_NAME", "MAIL_RCPT"}) +
                     fleet::csv_line({cell("address"), cell("HOSTNAME"), cell("MAIL_NAME"), cell("MAIL_RCPT")}));
  const ToolRun dry = veltra({"import", "--csv", plan, "--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, "dry run: nothing would change\n");
}

}  // namespace
}  // namespace veltra::cli
