// Whether what a command prints reached its destination, seen from the tool
// as a real process against simulated units: a full
// disk, a reader that went away with one unit, progress that cannot be
// shown, and -o naming standard output by a link.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"
#include "tool_process.h"
#include "wsf/format/container.h"

namespace veltra::cli {
namespace {

using namespace harness;

// Standard output on a full disk: every command that prints its result
// fails, says why on standard error, and does not report success.
TEST(OutputNotWritten, AFullDiskFailsEveryCommandWithAnIoErrorExit) {
  tests::SimUnits units;
  units.start(address(1));
  QTemporaryDir scratch;
  const auto bytes = wsf::write_container({{"index.htm", {'<', 'p', '>'}}});
  ASSERT_TRUE(bytes);
  const std::string container = write_file(scratch, "site.wsf", std::string(bytes->begin(), bytes->end()));
  const std::vector<std::vector<std::string>> commands = {
      {"get", address(1)},        {"get", address(1), "--json"},
      {"export", address(1)},     {"set", address(1), "NTP=on"},
      {"wsf", "list", container}, {"discover", "--address", address(1), "--timeout", "200"},
  };
  for (const auto& args : commands) {
    ToolProcess tool(scratch.path().toStdString(), args,
                     {ToolProcess::Stream::Full, ToolProcess::Stream::Captured, {}});
    const Finished f = tool.wait(20000);
    EXPECT_TRUE(f.exited) << args[0] << ": ended by signal " << f.code;
    EXPECT_EQ(f.code, 74) << args[0] << " " << args[1] << "\n" << f.err;
    EXPECT_NE(f.err.find("cannot write standard output: No space left on device"), std::string::npos) << args[0] << "\n"
                                                                                                      << f.err;
  }
}

// With one unit as with several, a reader that went away is the pipeline's
// exit code, not success.
TEST(OutputNotWritten, AReaderThatWentAwayEndsASingleUnitRunWith141) {
  tests::SimUnits units;
  units.start(address(2));
  QTemporaryDir scratch;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"get", address(2)}, std::vector<std::string>{"export", address(2)}}) {
    ToolProcess tool(scratch.path().toStdString(), args,
                     {ToolProcess::Stream::ReaderGone, ToolProcess::Stream::Captured, {}});
    const Finished f = tool.wait(20000);
    EXPECT_TRUE(f.exited) << args[0] << ": ended by signal " << f.code;
    EXPECT_EQ(f.code, 141) << args[0] << "\n" << f.err;
  }
}

// Progress lines that cannot be written do not stop the transfer: the unit
// gets the whole file, and the run still says the output was lost.
TEST(OutputNotWritten, AnUploadWhoseProgressCannotBeShownStillDeliversTheFile) {
  tests::SimUnits units;
  auto& unit = units.start(address(3));
  QTemporaryDir scratch;
  const std::string file = write_file(scratch, "firmware.bin", std::string(20000, 'f'));
  ToolProcess tool(scratch.path().toStdString(), {"upload", address(3), "--system", file},
                   {ToolProcess::Stream::Full, ToolProcess::Stream::Captured, {}});
  const Finished f = tool.wait(30000);
  EXPECT_TRUE(f.exited);
  EXPECT_EQ(f.code, 74) << f.err;
  ASSERT_EQ(unit.files().size(), 1u) << f.err;
  EXPECT_EQ(unit.files().front().bytes.size(), 20000u);
  EXPECT_TRUE(unit.files().front().whole_sum_ok);
}

// -o /dev/stdout is where standard output goes: after what a `>>` file held,
// or into a pipe, never in place of the file behind the link.
TEST(OutputFileByLink, DevStdoutIsWrittenWhereStandardOutputGoes) {
  tests::SimUnits units;
  units.start(address(4));
  {
    QTemporaryDir scratch;
    write_file(scratch, "out.txt", "kept\n");
    ToolProcess tool(scratch.path().toStdString(), {"export", address(4), "-o", "/dev/stdout"},
                     {ToolProcess::Stream::Appended, ToolProcess::Stream::Captured, {}});
    const Finished f = tool.wait(20000);
    EXPECT_EQ(f.code, 0) << f.err;
    EXPECT_EQ(f.out.rfind("kept\n{", 0), 0u) << f.out;
    EXPECT_NE(f.out.find("\"format\": \"veltra-settings\""), std::string::npos) << f.out;
  }
  {
    QTemporaryDir scratch;
    ToolProcess tool(scratch.path().toStdString(), {"export", address(4), "-o", "/dev/stdout"},
                     {ToolProcess::Stream::Piped, ToolProcess::Stream::Captured, {}});
    const Finished f = tool.wait(20000);
    EXPECT_EQ(f.code, 0) << f.err;
    EXPECT_NE(f.out.find("\"format\": \"veltra-settings\""), std::string::npos) << f.out;
  }
}

}  // namespace
}  // namespace veltra::cli
