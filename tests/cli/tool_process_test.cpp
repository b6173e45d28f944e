// The tool as a real process against simulated units: a closed output, the open-files limit, a second Ctrl-C and
// SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "cli_harness.h"
#include "tool_process.h"

namespace veltra::cli {
namespace {

using namespace harness;

// A pipe's reader that goes away (`veltra set ... | head -1`) or a closed
// standard error must not kill the run between two write commands: the run
// stops as on Ctrl-C, and what it did is still counted.
TEST(ClosedOutput, StopsTheRunAsAStopRequestAndEndsWith141) {
  sim::Faults silent;
  silent.silent = true;
  const struct {
    const char* name;
    ToolProcess::Options options;
    int first;
    sim::Faults firstFaults;  // the first unit's result is the first line written
  } cases[] = {
      {"standard output", {ToolProcess::Stream::ReaderGone, ToolProcess::Stream::Captured, {}}, 201, {}},
      {"standard error", {ToolProcess::Stream::Captured, ToolProcess::Stream::ReaderGone, {}}, 204, silent},
  };
  for (const auto& c : cases) {
    tests::SimUnits units;
    auto& first = units.start(address(c.first), sim::default_settings(), c.firstFaults);
    auto& second = units.start(address(c.first + 1));
    auto& third = units.start(address(c.first + 2));
    QTemporaryDir scratch;
    ToolProcess tool(scratch.path().toStdString(),
                     {"set", address(c.first), address(c.first + 1), address(c.first + 2), "MAIL_SMTP=piped", "--jobs",
                      "1", "--timeout", "150", "--retries", "0"},
                     c.options);
    const Finished f = tool.wait(20000);
    EXPECT_TRUE(f.exited) << c.name << ": ended by signal " << f.code;
    EXPECT_EQ(f.code, 141) << c.name;
    // The units after the first were never started.
    EXPECT_TRUE(writes_to(second).empty()) << c.name;
    EXPECT_TRUE(writes_to(third).empty()) << c.name;
    if (c.options.err == ToolProcess::Stream::Captured) {
      EXPECT_EQ(writes_to(first).size(), 13u);
      EXPECT_NE(f.err.find("3 units: 1 succeeded, 0 failed, 0 silent, 2 interrupted"), std::string::npos) << f.err;
    }
  }
}

// More units at once than the open-files limit allows: the soft limit is
// raised as far as the hard one lets it, and when that is still short fewer
// units run at once, said once, and none fails for want of a socket.
TEST(OpenFilesLimit, JobsBeyondTheLimitStillServeEveryUnit) {
  constexpr int kUnits = 120;
  // Slow replies keep every unit's socket open at the same time.
  sim::Faults slow;
  slow.delay_ms = 30;
  tests::SimUnits units;
  std::vector<std::string> args = {"get", "--jobs", std::to_string(kUnits), "--timeout", "1000"};
  for (int i = 1; i <= kUnits; ++i) {
    units.start(address(i), sim::default_settings(), slow);
    args.push_back(address(i));
  }
  const struct {
    const char* limit;
    std::size_t notes;
  } cases[] = {
      {"ulimit -Sn 100", 0},  // the hard limit leaves room: raised quietly
      {"ulimit -n 100", 1},   // soft and hard: fewer at once, said once
  };
  for (const auto& c : cases) {
    QTemporaryDir scratch;
    ToolProcess tool(scratch.path().toStdString(), args, {{}, {}, c.limit});
    const Finished f = tool.wait(60000);
    EXPECT_TRUE(f.exited && f.code == 0) << c.limit << ": " << f.code << "\n" << f.err.substr(0, 2000);
    EXPECT_NE(f.err.find("120 units: 120 succeeded, 0 failed, 0 silent"), std::string::npos) << c.limit;
    EXPECT_EQ(count_lines(f.err, "open-files limit"), c.notes) << c.limit << f.err.substr(0, 2000);
  }
}

// The first Ctrl-C lets a write set stop between two commands; a second one
// quits at once and says how many write commands had gone out.
TEST(SecondCtrlC, QuitsAtOnceSayingHowManyWriteCommandsHadGoneOut) {
  tests::SimUnits units;
  sim::Faults silent;
  silent.silent = true;
  auto& written = units.start(address(210));
  units.start(address(211), sim::default_settings(), silent);
  QTemporaryDir scratch;
  ToolProcess tool(
      scratch.path().toStdString(),
      {"set", address(210), address(211), "MAIL_SMTP=halted", "--jobs", "2", "--timeout", "8000", "--retries", "0"},
      {});
  ASSERT_TRUE(tests::wait_until([&] { return writes_to(written).size() >= 3; }));
  tool.signal(SIGINT);
  // Once the write set has stopped, the silent unit's first read still waits.
  // Nothing the tool shows tells that it stopped between two commands: no
  // new command within a pause and a half (the pause is 100 ms) does.
  std::size_t before = 0;
  for (int i = 0; i < 40 && writes_to(written).size() != before; ++i) {
    before = writes_to(written).size();
    tests::let_pass(std::chrono::milliseconds(150));
  }
  tool.signal(SIGINT);
  const Finished f = tool.wait(5000);
  EXPECT_TRUE(f.exited);
  EXPECT_EQ(f.code, 130);
  const std::size_t sent = writes_to(written).size();
  EXPECT_LT(sent, 13u);
  EXPECT_NE(f.err.find("quit at once; " + std::to_string(sent) + " write commands had gone out"), std::string::npos)
      << f.err;
}

// SIGTERM is not a first Ctrl-C: it ends the program at once, with 143. A
// unit command first finishes the datagram in flight and reports what it
// did; only a command that writes speaks of write commands.
TEST(Terminate, EndsTheProgramAtOnceWith143) {
  tests::SimUnits units;
  using std::chrono::steady_clock;
  {
    SCOPED_TRACE("a file command waiting for a FIFO that nobody writes");
    QTemporaryDir scratch;
    const std::string fifo = scratch.filePath("site.wsf").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ToolProcess tool(scratch.path().toStdString(), {"wsf", "list", fifo}, {});
    // Signalled only once it has opened the FIFO, so its handler is surely
    // in place (a slow start under a sanitizer took longer than any fixed
    // sleep): an open for writing that does not wait succeeds only when a
    // reader is there, and the end kept open leaves the command waiting.
    int writer = -1;
    ASSERT_TRUE(tests::wait_until([&] { return (writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    const auto sent = steady_clock::now();
    tool.signal(SIGTERM);
    const Finished f = tool.wait(5000);
    ::close(writer);
    EXPECT_LT(steady_clock::now() - sent, std::chrono::seconds(2));
    EXPECT_TRUE(f.exited);
    EXPECT_EQ(f.code, 143);
    EXPECT_EQ(f.err.find("write command"), std::string::npos) << f.err;
  }
  {
    SCOPED_TRACE("a write set");
    auto& written = units.start(address(220));
    QTemporaryDir scratch;
    ToolProcess tool(scratch.path().toStdString(), {"set", address(220), "HOSTNAME=ended"}, {});
    ASSERT_TRUE(tests::wait_until([&] { return writes_to(written).size() >= 3; }));
    tool.signal(SIGTERM);
    const Finished f = tool.wait(5000);
    EXPECT_TRUE(f.exited);
    EXPECT_EQ(f.code, 143);
    const std::size_t sent = writes_to(written).size();
    EXPECT_LT(sent, 13u);
    EXPECT_NE(f.err.find("stopped after " + std::to_string(sent) + " of 13 write commands"), std::string::npos)
        << f.err;
    EXPECT_EQ(f.err.find("Ctrl-C"), std::string::npos) << f.err;
  }
  sim::Faults silent;
  silent.silent = true;
  auto& quiet = units.start(address(221), sim::default_settings(), silent);
  {
    SCOPED_TRACE("a read waiting for a silent unit");
    QTemporaryDir scratch;
    ToolProcess tool(scratch.path().toStdString(), {"get", address(221), "--timeout", "20000"}, {});
    ASSERT_TRUE(tests::wait_until([&] { return !quiet.received().empty(); }));
    const auto sent = steady_clock::now();
    tool.signal(SIGTERM);
    const Finished f = tool.wait(10000);
    EXPECT_LT(steady_clock::now() - sent, std::chrono::seconds(4));
    EXPECT_TRUE(f.exited);
    EXPECT_EQ(f.code, 143);
    EXPECT_EQ(f.err.find("write command"), std::string::npos) << f.err;
  }
  {
    SCOPED_TRACE("a second Ctrl-C in a command that writes nothing");
    QTemporaryDir scratch;
    const std::size_t asked = quiet.received().size();
    ToolProcess tool(scratch.path().toStdString(), {"get", address(221), "--timeout", "20000"}, {});
    ASSERT_TRUE(tests::wait_until([&] { return quiet.received().size() > asked; }));
    tool.signal(SIGINT);
    // The second comes once the first was taken: its note is out.
    ASSERT_TRUE(tests::wait_until([&] { return tool.errorSoFar().find("veltra: stopping:") != std::string::npos; }));
    tool.signal(SIGINT);
    const Finished f = tool.wait(5000);
    EXPECT_EQ(f.code, 130);
    EXPECT_NE(f.err.find("quit at once"), std::string::npos) << f.err;
    EXPECT_EQ(f.err.find("write command"), std::string::npos) << f.err;
  }
}

}  // namespace
}  // namespace veltra::cli
