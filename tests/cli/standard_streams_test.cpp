// Standard streams as scripts use them, the tool as a real process against
// simulated units: a report to standard output, a
// host list that has not come yet, a reader that went away early, and
// Ctrl-C during an upload.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "cli_harness.h"
#include "tool_process.h"

namespace veltra::cli {
namespace {

using namespace harness;

// `inventory -o -` writes the report alone, in the format asked for; the
// listing would make it no CSV or JSON at all.
TEST(StandardStreams, AnInventoryReportOnStandardOutputIsTheReportAlone) {
  tests::SimUnits units;
  units.start(address(30));
  const struct {
    std::vector<std::string> output;
    int code;
    std::string starts;  // standard output, or what standard error says
  } cases[] = {
      {{"-o", "-", "--format", "csv"}, 0, "mac,address,interface,"},
      {{"-o", "/dev/stdout", "--format", "json"}, 0, "{\n    \"findings\""},
      {{"-o", "-"}, kExitUsage, "--format csv|json"},
      {{"-o", "-", "--format", "xml"}, kExitUsage, "--format: expected csv or json"},
      {{"-o", "-", "--format", "csv", "--json"}, kExitUsage, "would both write standard output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output[1] + (c.output.size() > 2 ? " " + c.output[2] + " " + c.output[3] : ""));
    QTemporaryDir scratch;
    std::vector<std::string> args = {"inventory", "--address", address(30), "--timeout", "300", "--no-remember"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    ToolProcess tool(scratch.path().toStdString(), args, {});
    const Finished f = tool.wait(20000);
    EXPECT_EQ(f.code, c.code) << f.err;
    if (c.code != 0) {
      EXPECT_NE(f.err.find(c.starts), std::string::npos) << f.err;
      continue;
    }
    EXPECT_EQ(f.out.rfind(c.starts, 0), 0u) << f.out;
    EXPECT_NE(f.out.find("00-1A-2B-3C-4D-5E"), std::string::npos) << f.out;
    EXPECT_EQ(f.out.find('\t'), std::string::npos) << "the listing is in the report:\n" << f.out;
  }
}

// Ctrl-C while `--hosts -` waits for its list is a stop, not a list without
// hosts; --failed-hosts says so instead of keeping an earlier run's hosts.
TEST(StandardStreams, CtrlCWhileAHostListIsAwaitedIsAStop) {
  QTemporaryDir scratch;
  const std::string failed = write_file(scratch, "failed.txt", "# an earlier run\n" + address(99) + "\n");
  ToolProcess tool(scratch.path().toStdString(), {"get", "--hosts", "-", "--failed-hosts", failed},
                   {ToolProcess::Stream::Captured, ToolProcess::Stream::Captured, {}, true});
  ASSERT_TRUE(tests::wait_until([&] { return tool.readingInput(); }, std::chrono::seconds(20)));
  tool.signal(SIGINT);
  const Finished f = tool.wait(5000);
  EXPECT_TRUE(f.exited);
  EXPECT_EQ(f.code, kExitInterrupted) << f.err;
  EXPECT_NE(f.err.find("stopped while reading the hosts; nothing sent"), std::string::npos) << f.err;
  EXPECT_EQ(f.err.find("no host given"), std::string::npos) << f.err;
  EXPECT_EQ(read_file(failed), "# veltra get: stopped while reading the hosts; nothing sent; no host is listed\n");
}

// `get --hosts FILE | head -1`: the reader goes away after the first unit,
// and the units the stop kept from starting are told in one line, not one
// line each.
TEST(StandardStreams, UnitsAStopKeptFromStartingAreToldInOneLine) {
  tests::SimUnits units;
  units.start(address(31));
  QTemporaryDir scratch;
  std::string list = address(31) + "\n";
  for (int i = 0; i < 30; ++i) list += address(100 + i) + "\n";
  const std::string hosts = write_file(scratch, "hosts.txt", list);
  ToolProcess tool(scratch.path().toStdString(), {"get", "--hosts", hosts, "--jobs", "1"},
                   {ToolProcess::Stream::ReaderGone, ToolProcess::Stream::Captured, {}});
  const Finished f = tool.wait(20000);
  EXPECT_TRUE(f.exited);
  EXPECT_EQ(f.code, kExitOutputLost) << f.err;
  EXPECT_EQ(count_lines(f.err, "stopped before it started"), 0u) << f.err;
  EXPECT_EQ(count_lines(f.err, "veltra: 30 units stopped before they started"), 1u) << f.err;
  EXPECT_NE(f.err.find("31 units: 1 succeeded, 0 failed, 0 silent, 30 interrupted"), std::string::npos) << f.err;
}

// Ctrl-C during an upload cuts the transfers under way at once, and the note
// says so rather than promising that they run to their end.
TEST(StandardStreams, CtrlCDuringAnUploadSaysTheTransfersAreCutOff) {
  tests::SimUnits units;
  sim::Faults slow;
  slow.delay_ms = 20;
  auto& unit = units.start(address(32), sim::default_settings(), slow);
  QTemporaryDir scratch;
  const std::string file = write_file(scratch, "firmware.bin", std::string(60000, 'f'));
  ToolProcess tool(scratch.path().toStdString(), {"upload", address(32), "--system", file, "--timeout", "2000"}, {});
  ASSERT_TRUE(tests::wait_until([&] { return unit.received().size() >= 5; }, std::chrono::seconds(20)));
  tool.signal(SIGINT);
  const Finished f = tool.wait(5000);
  EXPECT_TRUE(f.exited);
  EXPECT_EQ(f.code, kExitInterrupted) << f.err;
  EXPECT_NE(f.err.find("stopping: the uploads under way are cut off now and no new one starts"), std::string::npos)
      << f.err;
  EXPECT_EQ(f.err.find("press Ctrl-C again"), std::string::npos) << f.err;
  EXPECT_TRUE(unit.files().empty());
}

}  // namespace
}  // namespace veltra::cli
