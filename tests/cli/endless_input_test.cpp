// An input that never ends (a device that reads as endless zeros) is refused
// once it passes what its kind of file may hold, instead of being read until
// memory runs out. The tool as a real process, and a unit.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "cli_harness.h"
#include "tool_process.h"

namespace veltra::cli {
namespace {

using namespace harness;

TEST(EndlessInput, EveryKindOfInputFileIsRefusedPastItsBound) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(40));
  const std::vector<std::vector<std::string>> commands = {
      {"wsf", "list", "/dev/zero"},
      {"import", net.at(40), "/dev/zero"},
      {"import", "--csv", "/dev/zero"},
      {"get", "--hosts", "/dev/zero"},
  };
  for (const auto& args : commands) {
    QTemporaryDir scratch;
    ToolProcess tool(scratch.path().toStdString(), args, {});
    // Refused in about a second; an unbounded read would grow by hundreds of
    // megabytes a second until this limit.
    const Finished f = tool.wait(20000);
    EXPECT_TRUE(f.exited) << args[0] << " " << args[1] << ": still reading, or ended by signal " << f.code;
    EXPECT_EQ(f.code, kExitBadFile) << args[0] << " " << args[1] << "\n" << f.err.substr(0, 2000);
    EXPECT_NE(f.err.find("/dev/zero"), std::string::npos) << f.err.substr(0, 2000);
    EXPECT_NE(f.err.find("larger than"), std::string::npos) << f.err.substr(0, 2000);
  }
  EXPECT_TRUE(unit.received().empty());
}

}  // namespace
}  // namespace veltra::cli
