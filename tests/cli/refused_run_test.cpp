// A run refused before anything is sent exits 6 and leaves a --failed-hosts
// file that describes it, never the run before: every host of the run (none
// was served) after a comment that says why.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

TEST(RefusedRun, TheFailedHostsFileDescribesTheRefusedRunAndNothingIsWritten) {
  tests::SimUnits units;
  auto& a = units.start(address(10));
  auto& b = units.start(address(11));
  QTemporaryDir dir;
  const std::string hosts = write_file(dir, "hosts.txt", address(10) + "\n" + address(11) + "\n");
  const std::string twice = write_file(
      dir, "twice.csv", "host,MAIL_SMTP\n" + address(10) + ",one.example\n::ffff:" + address(10) + ",two.example\n");
  const std::string document = write_file(dir, "unit.json", R"({"settings":{"HOSTNAME":"hall-1"}})");
  const std::string failed = dir.filePath(QStringLiteral("failed.txt")).toStdString();
  const std::string both = address(10) + "\n" + address(11) + "\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string listed;  // the hosts after the comment
  } cases[] = {
      {"one identity for two units", {"set", address(10), address(11), "HOSTNAME=twin"}, kExitRefused, both},
      // The units' subnet is 192.168.1.0/24: its broadcast address, then one outside it.
      {"successive addresses refused", {"set", "--hosts", hosts, "STATIC_IP=192.168.1.255+"}, kExitRefused, both},
      {"a CSV plan naming a unit twice", {"import", "--csv", twice}, kExitRefused, ""},
      {"--identity for two units", {"import", address(10), address(11), document, "--identity"}, kExitRefused, both},
      {"a value no unit takes", {"set", address(10), "NTP=maybe"}, kExitUsage, ""},
      {"an upload without a file", {"upload", address(10), address(11)}, kExitUsage, both},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // What an earlier run left, and a script would run again.
    std::ofstream(failed) << "# veltra set: 1 of 1 unit failed, were silent or were not reached\n" + address(99) + "\n";
    auto args = c.args;
    args.insert(args.end(), {"--failed-hosts", failed, "--timeout", "200"});
    const ToolRun r = veltra(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::string file = read_file(failed);
    EXPECT_EQ(file.rfind("# veltra " + c.args[0] + ": refused: ", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.find('\n') + 1), c.listed) << file;
    EXPECT_EQ(file.find(address(99)), std::string::npos) << file;
  }
  EXPECT_TRUE(writes_to(a).empty());
  EXPECT_TRUE(writes_to(b).empty());
}

}  // namespace
}  // namespace veltra::cli
