// get, set, export and import against simulated units, checked by what the
// units hold afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>

#include "cli_harness.h"
#include "tests/support/pacing.h"

namespace veltra::cli {
namespace {

using namespace harness;

TEST(SetCommand, VerifiedWriteChangesOnlyWhatWasGiven) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(1));
  const link::UnitSettings before = unit.settings();
  const ToolRun r =
      veltra({"set", net.at(1), "HOSTNAME=lab-7", "gateway=10.1.2.3", "DHCP=on", "MAC=02:00:5e:00:00:07", "--verify"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("read back: all settings match"), std::string::npos) << r.out;

  link::UnitSettings expected = before;
  expected.hostname = "lab-7";
  expected.gateway = {10, 1, 2, 3};
  expected.dhcp = true;
  expected.mac = {0x02, 0x00, 0x5E, 0x00, 0x00, 0x07};
  EXPECT_EQ(unit.settings(), expected);

  // Thirteen commands, each from a socket of its own, at least 100 ms apart.
  const auto writes = writes_to(unit);
  ASSERT_EQ(writes.size(), 13u);
  std::vector<std::chrono::steady_clock::time_point> times{writes[0].at};
  for (std::size_t i = 1; i < writes.size(); ++i) {
    EXPECT_NE(writes[i].sender_port, writes[i - 1].sender_port);
    times.push_back(writes[i].at);
  }
  veltra::tests::expect_paced(times, std::chrono::milliseconds(100));
}

TEST(SetCommand, VerifyReportsASettingTheUnitDidNotKeep) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(2));
  const std::string kept = unit.settings().hostname;
  // The unit drops the new host name as soon as the last command is in,
  // before the read-back starts 100 ms later.
  std::atomic<bool> done{false};
  std::thread reverter([&] {
    tests::wait_until([&] { return done.load() || writes_to(unit).size() == 13; });
    auto s = unit.settings();
    s.hostname = kept;
    unit.set_settings(s);
  });
  const ToolRun r = veltra({"set", net.at(2), "HOSTNAME=renamed", "MAIL_SMTP=kept.example", "--verify"});
  done = true;
  reverter.join();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(net.at(2) + ": "), std::string::npos) << r.err;
  // Changed is what the read-back found: the host name it did not find is no change.
  EXPECT_NE(r.err.find("; changed MAIL_SMTP; read back"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("HOSTNAME: wrote renamed, unit has " + kept), std::string::npos) << r.err;
  EXPECT_EQ(count_lines(r.err, "wrote"), 1u) << r.err;  // the other twelve match
  EXPECT_NE(r.err.find("read back: 1 setting differs;"), std::string::npos) << r.err;
}

// A unit does not answer a write: without --verify only what was sent is
// known, in text and JSON; "changed" is for what a read-back showed.
TEST(SetCommand, WithoutAReadBackItSaysWhatWasSentNotWhatChanged) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  units.start(net.at(50));
  const ToolRun r = veltra({"set", net.at(50), "MAIL_SMTP=sent.example", "NTP=on"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "13 write commands sent\nsent new MAIL_SMTP; not read back\n");
  const ToolRun same = veltra({"set", net.at(50), "MAIL_SMTP=sent.example"});
  EXPECT_EQ(same.out, "13 write commands sent\nno value differed from the unit's\n");
  const ToolRun json = veltra({"set", net.at(50), "MAIL_SMTP=json.example", "--json"});
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(o.value("sent"), QJsonArray{"MAIL_SMTP"}) << json.out;
  EXPECT_EQ(o.value("changed"), QJsonArray{"MAIL_SMTP"}) << json.out;  // kept for scripts that read it
  EXPECT_FALSE(o.contains("confirmed")) << json.out;
  const ToolRun verified = veltra({"set", net.at(50), "MAIL_SMTP=read.example", "--verify", "--json"});
  const QJsonObject v = QJsonDocument::fromJson(QByteArray::fromStdString(verified.out)).object();
  EXPECT_EQ(v.value("confirmed"), QJsonArray{"MAIL_SMTP"}) << verified.out;
}

TEST(SetCommand, UnitThatCannotBeReadWholeIsLeftAlone) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  sim::Faults faults;
  faults.ignore_codes = {link::read_code(link::Code::MAIL_SMTP)};
  auto& unit = units.start(net.at(3), sim::default_settings(), faults);
  const ToolRun r = veltra({"set", net.at(3), "HOSTNAME=x", "--timeout", "100"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no reply for MAIL_SMTP; nothing written"), std::string::npos) << r.err;
  EXPECT_TRUE(writes_to(unit).empty());

  // Given a value, the unreadable setting no longer blocks the write.
  const ToolRun given = veltra({"set", net.at(3), "HOSTNAME=x", "MAIL_SMTP=smtp.lan", "--timeout", "100"});
  EXPECT_EQ(given.code, 0) << given.err;
  EXPECT_EQ(unit.settings().mail_smtp, "smtp.lan");
}

TEST(SetCommand, UsageErrorsSendNothing) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(4));
  const std::vector<std::vector<std::string>> cases = {
      {"set", net.at(4)},                                 // nothing to set
      {"set", net.at(4), "HOSTNAME=much-too-long-name"},  // over the limit
      {"set", net.at(4), "DYNAMIC_IP=1.2.3.4"},           // read-only
      {"set", net.at(4), "HOSTNAME=a", "hostname=b"},     // given twice
      {"set", "HOSTNAME=a"},                              // no host
      {"set", net.at(4), "HOSTNAME=a", "--jobs", "0"},
  };
  for (const auto& args : cases) EXPECT_EQ(veltra(args).code, kExitUsage) << args.back();
  EXPECT_TRUE(unit.received().empty());
}

TEST(GetCommand, PasswordIsMaskedUnlessAskedFor) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(5));
  const ToolRun masked = veltra({"get", net.at(5)});
  EXPECT_EQ(masked.code, 0);
  EXPECT_NE(masked.out.find("MAIL_PASS=********\n"), std::string::npos);
  EXPECT_EQ(masked.out.find(unit.settings().mail_pass), std::string::npos);
  EXPECT_NE(veltra({"get", net.at(5), "--show-secrets"}).out.find("MAIL_PASS=" + unit.settings().mail_pass + "\n"),
            std::string::npos);
  const ToolRun json = veltra({"get", net.at(5), "--json"});
  EXPECT_NE(json.out.find("\"HOSTNAME\":\"VELTRA-SIM\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("MAIL_PASS":"********")"), std::string::npos) << json.out;  // as in the text
  EXPECT_NE(veltra({"get", net.at(5), "--json", "--show-secrets"})
                .out.find(R"("MAIL_PASS":")" + unit.settings().mail_pass + "\""),
            std::string::npos);
}

TEST(GetCommand, SilentUnitGivesNoResponse) {
  const tests::Block net = tests::fresh_block();
  const ToolRun r = veltra({"get", net.at(6), "--timeout", "50"});
  EXPECT_EQ(r.code, kExitNoResponse);
  EXPECT_NE(r.err.find(net.at(6) + ": no response"), std::string::npos) << r.err;
}

// An export is a full backup of its unit: imported back into that unit it
// restores everything, identity included; imported into another unit it
// leaves that unit's MAC, STATIC_IP and HOSTNAME alone.
TEST(ImportCommand, AnExportRestoresItsOwnUnitAndKeepsAnotherUnitsIdentity) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  link::UnitSettings source = sim::default_settings();
  source.hostname = "source";
  source.ntp_static = true;
  source.static_ip = {10, 9, 8, 7};
  source.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
  source.mail_pass = "pw\xE9\xFF";  // 8-bit bytes a unit may hold survive the JSON
  auto& from = units.start(net.at(7), source);
  auto& to = units.start(net.at(8));
  const link::UnitSettings own = to.settings();
  QTemporaryDir dir;
  const std::string file = dir.filePath("unit.json").toStdString();
  ASSERT_EQ(veltra({"export", net.at(7), "-o", file, "--show-secrets"}).code, 0);
  {
    // Closed again before the next export replaces the file (Windows refuses
    // to replace a file that is open).
    QFile json(QString::fromStdString(file));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(json.readAll())["settings"]["MAIL_PASS"].toString(),
              QString::fromLatin1("pw\xE9\xFF"));
  }
  const ToolRun r = veltra({"import", net.at(8), file, "--verify"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("kept the unit's own MAC, STATIC_IP, HOSTNAME\n"), std::string::npos) << r.out;
  link::UnitSettings expected = source;
  expected.mac = own.mac;
  expected.static_ip = own.static_ip;
  expected.hostname = own.hostname;
  expected.dynamic_ip = own.dynamic_ip;  // read-only, the unit's own
  EXPECT_EQ(to.settings(), expected);

  // Its own unit gets everything back.
  link::UnitSettings drifted = source;
  drifted.hostname = "drifted";
  drifted.static_ip = {10, 0, 0, 99};
  drifted.mail_smtp = "other.example.com";
  from.set_settings(drifted);
  const ToolRun restore = veltra({"import", net.at(7), file});
  EXPECT_EQ(restore.code, 0) << restore.err;
  EXPECT_EQ(restore.out.find("kept"), std::string::npos) << restore.out;
  EXPECT_EQ(from.settings(), source);

  // Without the password, the export leaves the target's own in place.
  auto& third = units.start(net.at(9));
  ASSERT_EQ(veltra({"export", net.at(7), "-o", file}).code, 0);
  ASSERT_EQ(veltra({"import", net.at(9), file}).code, 0);
  EXPECT_EQ(third.settings().mail_pass, sim::default_settings().mail_pass);
  EXPECT_EQ(third.settings().hostname, sim::default_settings().hostname);
}

TEST(ImportCommand, AFleetImportKeepsEveryOtherUnitsIdentityUnlessOneUnitIsNamed) {
  const tests::Block net = tests::fresh_block();
  link::UnitSettings source = sim::default_settings();
  source.hostname = "hall-1";
  source.static_ip = {10, 0, 1, 1};
  source.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  source.ntp_server = {10, 0, 0, 2};
  tests::SimUnits units;
  std::vector<sim::SimUnit*> hall;
  std::vector<link::UnitSettings> own;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    link::UnitSettings s = i == 1 ? source : sim::default_settings();
    s.mac[5] = i;
    s.static_ip[3] = i;
    s.hostname = "hall-" + std::to_string(i);
    own.push_back(s);
    hall.push_back(&units.start(net.at(i), s));
  }
  QTemporaryDir dir;
  const std::string file = dir.filePath("hall-1.json").toStdString();
  ASSERT_EQ(veltra({"export", net.at(1), "-o", file}).code, 0);

  const ToolRun r = veltra({"import", net.at(1), net.at(2), net.at(3), file, "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(count_lines(r.err, "kept the unit's own MAC, STATIC_IP, HOSTNAME"), 1u) << r.err;
  EXPECT_EQ(count_lines(r.out, R"("kept":["MAC","STATIC_IP","HOSTNAME"])"), 2u) << r.out;
  for (std::size_t i = 0; i < 3; ++i) {
    const link::UnitSettings now = hall[i]->settings();
    EXPECT_EQ(now.ntp_server, source.ntp_server) << i;
    EXPECT_EQ(now.mac, own[i].mac) << i;
    EXPECT_EQ(now.static_ip, own[i].static_ip) << i;
    EXPECT_EQ(now.hostname, own[i].hostname) << i;
  }

  // --identity names one unit; with several it is refused before anything is sent.
  hall[1]->clear_received();
  EXPECT_EQ(veltra({"import", net.at(2), net.at(3), file, "--identity"}).code, kExitRefused);
  EXPECT_TRUE(hall[1]->received().empty());
  ASSERT_EQ(veltra({"import", net.at(2), file, "--identity"}).code, 0);
  EXPECT_EQ(hall[1]->settings().mac, source.mac);
  EXPECT_EQ(hall[1]->settings().hostname, "hall-1");
}

TEST(ImportCommand, CsvPlanGivesEachUnitItsRow) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& a = units.start(net.at(10));
  auto& b = units.start(net.at(11));
  QTemporaryDir dir;
  const std::string plan = dir.filePath("plan.csv").toStdString();
  std::ofstream(plan) << "host,HOSTNAME,STATIC_IP,DHCP\n" + net.at(10) + ",hall-1,10.0.1.10,off\n" + net.at(11) +
                             ",\"hall, 2\",,on\n";
  const ToolRun r = veltra({"import", "--csv", plan, "--verify"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(a.settings().hostname, "hall-1");
  EXPECT_EQ(a.settings().static_ip, (link::Ipv4{10, 0, 1, 10}));
  EXPECT_FALSE(a.settings().dhcp);
  EXPECT_EQ(b.settings().hostname, "hall, 2");
  EXPECT_EQ(b.settings().static_ip, sim::default_settings().static_ip);  // empty cell: kept
  EXPECT_TRUE(b.settings().dhcp);

  // One bad cell anywhere: nothing is sent to any unit.
  a.clear_received();
  std::ofstream(plan) << "host,HOSTNAME\n" + net.at(10) + ",ok\n" + net.at(11) + ",far-too-long-host-name\n";
  EXPECT_EQ(veltra({"import", "--csv", plan}).code, kExitBadFile);
  EXPECT_TRUE(a.received().empty());
}

TEST(StopRequest, HalfSentWriteSetsAreReportedAsStoppedNotDone) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& a = units.start(net.at(12));
  auto& b = units.start(net.at(13));
  std::thread stopper([&] {
    tests::wait_until([&] { return writes_to(a).size() >= 3 && writes_to(b).size() >= 3; });
    request_stop();
  });
  clear_stop();
  std::istringstream in;
  std::ostringstream out, err;
  Console console(in, out, err);
  const int code = run_main({"set", net.at(12), net.at(13), net.at(14), "MAIL_SMTP=new", "--jobs", "2"}, console);
  stopper.join();
  clear_stop();
  EXPECT_EQ(code, kExitInterrupted);
  // The last datagrams sent before the stop reach the units: each holds as
  // many write commands as its line says were sent.
  const auto told = [&](const sim::SimUnit& unit, const std::string& host) {
    const std::string sent = "stopped after " + std::to_string(writes_to(unit).size()) + " of 13 write commands";
    std::istringstream lines(err.str());
    for (std::string line; std::getline(lines, line);)
      if (line.find(host + ": ") != std::string::npos && line.find(sent) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(tests::wait_until([&] { return told(a, net.at(12)) && told(b, net.at(13)); })) << err.str();
  EXPECT_EQ(out.str().find("write commands sent"), std::string::npos) << out.str();
  for (const auto* unit : {&a, &b}) {
    const std::size_t sent = writes_to(*unit).size();
    EXPECT_LT(sent, 13u);
    EXPECT_NE(err.str().find("stopped after " + std::to_string(sent) + " of 13 write commands"), std::string::npos)
        << err.str();
  }
  EXPECT_NE(err.str().find(net.at(14) + ": stopped before it started"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace veltra::cli
