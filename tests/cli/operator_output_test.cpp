// What operators read, against simulated units on 127.0.81.20 to .49: partial
// reads, file names, uploads that stop answering, Ctrl-C during discovery, the
// progress bar and addresses that could be read two ways.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <regex>

#include "cli_harness.h"
#include "tests/support/test_platform.h"

namespace veltra::cli {
namespace {

using namespace harness;

TEST(GetCommand, SomeRepliesMissingShowsWhatCameAndNamesTheRest) {
  sim::Faults faults;
  faults.ignore_codes = {link::read_code(link::Code::NETMASK), link::read_code(link::Code::DYNAMIC_IP)};
  link::UnitSettings s = sim::default_settings();
  s.hostname = "h\xE9\xFF";
  auto unit = start_unit("127.0.81.20", s, faults);
  const std::vector<std::string> args = {"get", "127.0.81.20", "--timeout", "100", "--retries", "0"};

  const ToolRun text = veltra(args);
  EXPECT_EQ(text.code, kExitFailed);
  EXPECT_EQ(count_lines(text.out, "="), 12u) << text.out;  // one line per value that came
  EXPECT_NE(text.out.find("HOSTNAME=h\u00e9\u00ff\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("NETMASK"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "veltra: 127.0.81.20: no reply for NETMASK, DYNAMIC_IP\n");

  std::vector<std::string> with_json = args;
  with_json.push_back("--json");
  const ToolRun json = veltra(with_json);
  EXPECT_NE(json.out.find(R"("error":"no reply for NETMASK, DYNAMIC_IP")"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"HOSTNAME\":\"h\u00e9\u00ff\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\"NETMASK\":"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("status":"failed")"), std::string::npos) << json.out;
}

TEST(ExportCommand, SeveralHostsGiveOneFileNamedAfterEachHostAsGiven) {
  if (veltra::tests::kWindowsBuild)
    GTEST_SKIP() << "a Windows file name holds no ':', so a host written with colons names no export file there";
  auto a = start_unit("127.0.81.21");
  auto b = start_unit("127.0.81.22");
  QTemporaryDir dir;
  const QString out = dir.filePath("fleet");
  // The second host is written in another form of the same address.
  const ToolRun r = veltra({"export", "127.0.81.21", "::ffff:127.0.81.22", "-o", out.toStdString()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(QDir(out).entryList(QDir::Files),
            (QStringList{QStringLiteral("127.0.81.21.json"), QStringLiteral("::ffff:127.0.81.22.json")}));
  QFile second(out + QStringLiteral("/::ffff:127.0.81.22.json"));
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  const QByteArray doc = second.readAll();
  EXPECT_TRUE(doc.contains(R"("host": "::ffff:127.0.81.22")")) << doc.toStdString();
  EXPECT_TRUE(doc.contains(R"("mac": "00-1A-2B-3C-4D-5E")")) << doc.toStdString();
}

TEST(UploadOutcome, AUnitThatGoesQuietMidFileFailsAfterItsLastAnsweredBlock) {
  auto unit = start_unit("127.0.81.23");
  std::atomic<bool> done{false};
  std::thread quieter([&] {
    // The announcement and five block packets, then nothing more is answered.
    eventually([&] { return done.load() || unit->received().size() >= 6; }, 10000);
    sim::Faults silent;
    silent.silent = true;
    unit->set_faults(silent);
  });
  QTemporaryDir dir;
  const QString path = dir.filePath("firmware.bin");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 40 blocks: the quieter, polling, must have the unit fall silent well
  // before the last one, however fast the upload runs.
  f.write(QByteArray(10000, 'x'));
  f.close();
  const ToolRun r = veltra({"upload", "127.0.81.23", "--system", path.toStdString(), "--timeout", "150", "--json"});
  done = true;
  quieter.join();
  EXPECT_EQ(r.code, kExitNoResponse);
  EXPECT_NE(r.out.find(R"("status":"failed")"), std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"("error":"no response after block [1-9][0-9]? of 40)"))) << r.out;
}

TEST(DiscoverCommand, CtrlCEndsTheWaitWithTheStopExitCode) {
  auto unit = start_unit("127.0.81.24");
  std::thread stopper([&] {
    eventually([&] { return !unit->received().empty(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  // A second address that stays silent keeps the wait going until the stop.
  const ToolRun r = veltra({"discover", "--address", "127.0.81.24", "--address", "127.0.81.26", "--timeout", "20000"});
  stopper.join();
  clear_stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(r.code, kExitInterrupted);
  EXPECT_EQ(r.out.rfind("127.0.81.24\t33334\t", 0), 0u) << r.out;  // what answered is still listed
}

TEST(ProgressBar, FitsTheTerminalAndRedrawsInPlace) {
  auto unit = start_unit("127.0.81.25");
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
    ASSERT_EQ(run_main({"upload", "127.0.81.25", "--wsf", path.toStdString()}, console), 0) << err.str();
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
  // 127.0.81.040 could be .40 (decimal) or .32 (octal, as the resolver reads it).
  auto decimal = start_unit("127.0.81.40");
  auto octal = start_unit("127.0.81.32");
  const struct {
    std::vector<std::string> args;
    const char* named;  // what the error names
  } cases[] = {
      {{"get", "127.0.81.040"}, "127.0.81.040"},
      {{"set", "127.0.81.40", "STATIC_IP=10.0.0.010"}, "STATIC_IP"},
      {{"discover", "--address", "127.0.81.040", "--timeout", "100"}, "127.0.81.040"},
  };
  for (const auto& c : cases) {
    const ToolRun r = veltra(c.args);
    EXPECT_EQ(r.code, kExitUsage) << c.named << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
  EXPECT_TRUE(decimal->received().empty());
  EXPECT_TRUE(octal->received().empty());
}

}  // namespace
}  // namespace veltra::cli
