// What operators read, against simulated units: partial reads, file names, uploads that stop answering, Ctrl-C during
// discovery, the progress bar and addresses that could be read two ways.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <regex>
#include <span>
#include <thread>

#include "cli_harness.h"
#include "tests/hostile/scripted_unit.h"
#include "tests/support/test_platform.h"

namespace veltra::cli {
namespace {

using namespace harness;

TEST(GetCommand, SomeRepliesMissingShowsWhatCameAndNamesTheRest) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  sim::Faults faults;
  faults.ignore_codes = {link::read_code(link::Code::NETMASK), link::read_code(link::Code::DYNAMIC_IP)};
  link::UnitSettings s = sim::default_settings();
  s.hostname = "h\xE9\xFF";
  units.start(net.at(20), s, faults);
  const std::vector<std::string> args = {"get", net.at(20), "--timeout", "100", "--retries", "0"};

  const ToolRun text = veltra(args);
  EXPECT_EQ(text.code, kExitFailed);
  EXPECT_EQ(count_lines(text.out, "="), 12u) << text.out;  // one line per value that came
  EXPECT_NE(text.out.find("HOSTNAME=h\u00e9\u00ff\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("NETMASK"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "veltra: " + net.at(20) + ": no reply for NETMASK, DYNAMIC_IP\n");

  std::vector<std::string> with_json = args;
  with_json.push_back("--json");
  const ToolRun json = veltra(with_json);
  EXPECT_NE(json.out.find(R"("error":"no reply for NETMASK, DYNAMIC_IP")"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"HOSTNAME\":\"h\u00e9\u00ff\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\"NETMASK\":"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("status":"failed")"), std::string::npos) << json.out;
}

TEST(ExportCommand, SeveralHostsGiveOneFileNamedAfterEachHostAsGiven) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  if (veltra::tests::kWindowsBuild)
    GTEST_SKIP() << "a Windows file name holds no ':', so a host written with colons names no export file there";
  units.start(net.at(21));
  units.start(net.at(22));
  QTemporaryDir dir;
  const QString out = dir.filePath("fleet");
  // The second host is written in another form of the same address.
  const ToolRun r = veltra({"export", net.at(21), "::ffff:" + net.at(22), "-o", out.toStdString()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(QDir(out).entryList(QDir::Files),
            (QStringList{net.text(21) + QStringLiteral(".json"),
                         QStringLiteral("::ffff:") + net.text(22) + QStringLiteral(".json")}));
  QFile second(out + QStringLiteral("/::ffff:") + net.text(22) + QStringLiteral(".json"));
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  const QByteArray doc = second.readAll();
  EXPECT_TRUE(doc.contains(QByteArray(R"("host": "::ffff:)") + net.at(22).c_str() + '"')) << doc.toStdString();
  EXPECT_TRUE(doc.contains(R"("mac": "00-1A-2B-3C-4D-5E")")) << doc.toStdString();
}

TEST(UploadOutcome, AUnitThatGoesQuietMidFileFailsAfterItsLastAnsweredBlock) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(23));
  std::atomic<bool> done{false};
  std::thread quieter([&] {
    // The announcement and five block packets, then nothing more is answered.
    tests::wait_until([&] { return done.load() || unit.received().size() >= 6; });
    sim::Faults silent;
    silent.silent = true;
    unit.set_faults(silent);
  });
  QTemporaryDir dir;
  const QString path = dir.filePath("firmware.bin");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 40 blocks: the quieter, polling, must have the unit fall silent well
  // before the last one, however fast the upload runs.
  f.write(QByteArray(10000, 'x'));
  f.close();
  const ToolRun r = veltra({"upload", net.at(23), "--system", path.toStdString(), "--timeout", "150", "--json"});
  done = true;
  quieter.join();
  EXPECT_EQ(r.code, kExitNoResponse);
  EXPECT_NE(r.out.find(R"("status":"failed")"), std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"("error":"no response after block [1-9][0-9]? of 40)"))) << r.out;
}

TEST(DiscoverCommand, CtrlCEndsTheWaitWithTheStopExitCode) {
  const tests::Block net = tests::fresh_block();
  // A stand-in that says when its answer went out: loopback hands a datagram
  // over within the send, so from then on the answer waits on the tool's
  // socket, and the tool, waiting on that socket, takes it before it looks
  // at the stop again.
  std::atomic<bool> answered{false};
  ScriptedUnit unit(net.at(24), [&](std::span<const std::uint8_t>, const ScriptedUnit::Answer& answer) {
    const std::uint8_t reply[] = {0x7B, 0xC8, 0x7D, 'u', 'n', 'i', 't'};
    answer(reply);
    answered = true;
  });
  ASSERT_TRUE(unit.bound());
  std::thread stopper([&] {
    tests::wait_until([&] { return answered.load(); });
    request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  // A second address that stays silent keeps the wait going until the stop.
  const ToolRun r = veltra({"discover", "--address", net.at(24), "--address", net.at(26), "--timeout", "20000"});
  stopper.join();
  clear_stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(r.code, kExitInterrupted);
  EXPECT_EQ(r.out.rfind(net.at(24) + "\t33334\t", 0), 0u) << r.out;  // what answered is still listed
}

TEST(ProgressBar, FitsTheTerminalAndRedrawsInPlace) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  units.start(net.at(25));
  QTemporaryDir dir;
  const QString path = dir.filePath("site.wsf");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(20000, 'w'));
  f.close();
  for (const int columns : {50, 30, 120}) {
    clear_stop();
    std::istringstream in;
    std::ostringstream out, err;
    Console console(in, out, err, true, [columns] { return columns; });
    ASSERT_EQ(run_main({"upload", net.at(25), "--wsf", path.toStdString()}, console), 0) << err.str();
    const std::string text = out.str();
    const auto end = text.find('\n');
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(end), "\nFile successfully transmited.\n");
    std::vector<std::string> frames;
    std::istringstream bar(text.substr(0, end));
    for (std::string frame; std::getline(bar, frame, '\r');)
      if (!frame.empty()) frames.push_back(frame);
    ASSERT_GE(frames.size(), 2u) << columns;
    for (const auto& frame : frames) EXPECT_LT(frame.size(), static_cast<std::size_t>(columns)) << frame;
    EXPECT_NE(frames.back().find("100%"), std::string::npos) << frames.back();
  }
}

TEST(Addresses, LeadingZerosAreRefusedNotReadAsAnotherAddress) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  // A.B.C.040 could be .40 (decimal) or .32 (octal, as the resolver reads it).
  auto& decimal = units.start(net.at(40));
  auto& octal = units.start(net.at(32));
  const std::string leadingZero = net.prefix() + "040";
  const struct {
    std::vector<std::string> args;
    std::string named;  // what the error names
  } cases[] = {
      {{"get", leadingZero}, leadingZero},
      {{"set", net.at(40), "STATIC_IP=10.0.0.010"}, "STATIC_IP"},
      {{"discover", "--address", leadingZero, "--timeout", "100"}, leadingZero},
  };
  for (const auto& c : cases) {
    const ToolRun r = veltra(c.args);
    EXPECT_EQ(r.code, kExitUsage) << c.named << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
  EXPECT_TRUE(decimal.received().empty());
  EXPECT_TRUE(octal.received().empty());
}

}  // namespace
}  // namespace veltra::cli
