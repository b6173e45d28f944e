// What the tool says in cases that were worded wrong or not at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"
#include "tests/support/test_platform.h"
#include "wsf/format/container.h"

namespace veltra::cli {
namespace {

using namespace harness;

// Each case is refused before any datagram goes out: the import and set cases name the unit at
// net.at(60) but fail on their path or value first, which the check on the unit's received list
// confirms.
TEST(Texts, WhatIsWrongIsNamedAsItIs) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(60));
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const struct {
    std::vector<std::string> args;
    int code;
    const char* said;
  } cases[] = {
      {{"get", "::1"}, kExitFailed, "::1: an IPv6 address"},
      {{"get", "--hosts", folder}, kExitBadFile, "is a directory"},
      {{"import", net.at(60), folder}, kExitBadFile, "is a directory"},
      {{"import", "--csv", folder}, kExitBadFile, "is a directory"},
      {{"wsf", "list", folder}, kExitBadFile, "is a directory"},
      {{"set", net.at(60), "STATIC_IP=010.0.0.1"}, kExitUsage, "STATIC_IP: leading zeros"},
  };
  // The failure message prints args[1], which is the address or the word after the command ("list"
  // for the wsf case), so a failing case can be told apart.
  for (const auto& c : cases) {
    const ToolRun r = veltra(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[1] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args[1] << "\n" << r.err;
  }
  EXPECT_TRUE(unit.received().empty());
}

TEST(Texts, WsfBuildCountsMembersAndWarnsOfAContainerUploadRefuses) {
  QTemporaryDir dir;
  const std::string page = write_file(dir, "index.htm", "<p>");
  // A build from one page must report its member count in the singular and write nothing to
  // standard error.
  const ToolRun one = veltra({"wsf", "build", "-o", dir.filePath("one.wsf").toStdString(), page});
  EXPECT_EQ(one.code, 0) << one.err;
  EXPECT_NE(one.out.find(": 1 member, "), std::string::npos) << one.out;
  EXPECT_EQ(one.err, "");

  // With the page, this member makes the container large enough that the build warns that upload
  // will refuse it and names 380000, yet the build still ends with code 0.
  const std::string big = write_file(dir, "big.bin", std::string(379990, 'b'));
  const ToolRun large = veltra({"wsf", "build", "-o", dir.filePath("large.wsf").toStdString(), page, big});
  EXPECT_EQ(large.code, 0) << large.err;
  EXPECT_NE(large.err.find("upload refuses"), std::string::npos) << large.err;
  EXPECT_NE(large.err.find("380000"), std::string::npos) << large.err;
}

TEST(Texts, WsfListShowsNamesAsTextInBothForms) {
  if (veltra::tests::kWindowsBuild) GTEST_SKIP() << "member names are code page text on Windows";
  QTemporaryDir dir;
  // Three names: valid UTF-8, a lone 0xE9 that is not UTF-8, and a tab; each member holds one
  // byte, which is the 1 before the tab in each text line.
  const auto bytes = wsf::write_container({{"caf\xC3\xA9.htm", {'a'}}, {"x\xE9.htm", {'b'}}, {"tab\t.htm", {'c'}}});
  ASSERT_TRUE(bytes);
  const std::string file = write_file(dir, "names.wsf", std::string(bytes->begin(), bytes->end()));
  const ToolRun text = veltra({"wsf", "list", file});
  // Valid UTF-8 is shown as its characters, while the stray byte and the tab are shown as \x
  // escapes.
  EXPECT_EQ(text.out, "1\tcaf\u00e9.htm\n1\tx\\xE9.htm\n1\ttab\\x09.htm\n");
  const ToolRun json = veltra({"wsf", "list", file, "--json"});
  EXPECT_NE(json.out.find(R"("name":"caf)"
                          "\u00e9"
                          R"(.htm")"),
            std::string::npos)
      << json.out;
  // In JSON the escaped text form is kept, so JSON doubles its backslash, while the tab uses
  // JSON's own \t escape rather than \x09.
  EXPECT_NE(json.out.find(R"("name":"x\\xE9.htm")"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("name":"tab\t.htm")"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace veltra::cli
