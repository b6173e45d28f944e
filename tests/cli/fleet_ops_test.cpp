// Previews, re-runs and stops, the audit log and the bad input of fleet
// commands, against simulated units, each test with a data folder of its own.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>
#include <sstream>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

// A data folder (audit log, remembered inventory) of the test's own, put back after.
class FleetOps : public ::testing::Test {
 protected:
  // Saves the variable's earlier value before pointing it at this test's temporary folder, so
  // every tool run in the test body keeps its audit log and inventory apart from other tests and
  // from the machine's own.
  void SetUp() override {
    before_ = qgetenv("VELTRA_DATA_DIR");
    // QFile::encodeName turns the path into the local 8-bit form the environment holds.
    qputenv("VELTRA_DATA_DIR", QFile::encodeName(data()));
  }
  // Puts the saved value back even when a test has set the variable again itself, as the audit-log
  // test does.
  void TearDown() override { qputenv("VELTRA_DATA_DIR", before_); }

  // Only names the folder; nothing here creates it, so the tool makes it on first write, and the
  // inventory test below makes it itself to plant a file in it.
  QString data() const { return dir_.filePath(QStringLiteral("data")); }
  std::string path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
  std::string write(const char* name, const std::string& text) const { return write_file(dir_, name, text); }
  // A file that cannot be opened reads as "(none)", so a missing file fails a comparison with
  // visible text instead of passing as empty.
  std::string read(const std::string& file) const {
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
  }
  // Counts only write records: upload records carry another event and are left out, and a missing
  // log reads as "(none)" and counts 0.
  std::size_t auditLines() const {
    return count_lines(read(data().toStdString() + "/audit.jsonl"), "\"event\":\"write\"");
  }

  QTemporaryDir dir_;
  QByteArray before_;
  tests::SimUnits units;
};

TEST_F(FleetOps, ADryRunReadsEachUnitAndSaysWhatWouldChangeWritingNothing) {
  auto& unit = units.start(address(1));
  const std::string document = write("hall.json", R"({"settings":{"HOSTNAME":"hall-9","NTP":false}})");
  const std::string plan = write("plan.csv", "host,HOSTNAME,NTP\n" + address(1) + ",hall-9,off\n");
  // Three ways to ask for the same two changes; all must print the same preview, with NTP listed
  // before HOSTNAME even though set names HOSTNAME first.
  const std::vector<std::vector<std::string>> commands = {
      {"set", address(1), "HOSTNAME=hall-9", "NTP=off", "--dry-run"},
      {"import", address(1), document, "--dry-run", "--identity"},
      {"import", "--csv", plan, "--dry-run"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ToolRun r = veltra(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "dry run: 2 settings would change\nNTP: on \u2192 off\nHOSTNAME: VELTRA-SIM \u2192 hall-9\n");
    // Each command runs again with --json, whose change list must keep the same order as the text.
    auto json_args = args;
    json_args.push_back("--json");
    const ToolRun json = veltra(json_args);
    EXPECT_NE(
        json.out.find(
            R"("changes":[{"new":false,"old":true,"setting":"NTP"},{"new":"hall-9","old":"VELTRA-SIM","setting":"HOSTNAME"}])"),
        std::string::npos)
        << json.out;
  }
  // writes_to drops read requests and presence queries, so the dry run may read the unit but must
  // have sent it no write.
  EXPECT_TRUE(writes_to(unit).empty());
  EXPECT_EQ(unit.settings().hostname, "VELTRA-SIM");
  EXPECT_EQ(auditLines(), 0u);  // nothing went out, so nothing is recorded
}

TEST_F(FleetOps, FailedHostsListsWhatDidNotSucceedForARerunOfExactlyThose) {
  sim::Faults silent;
  silent.silent = true;
  auto& a = units.start(address(11));
  auto& b = units.start(address(12), sim::default_settings(), silent);
  auto& c = units.start(address(13));
  const std::string failed = path("failed.txt");
  // A timeout of 100 and no retries make the silent unit fail quickly instead of holding the test
  // up.
  const ToolRun first = veltra(
      {"get", address(11), address(12), address(13), "--timeout", "100", "--retries", "0", "--failed-hosts", failed});
  EXPECT_EQ(first.code, kExitFailed);
  // The list is a comment line naming the run and its count, then one address per line; here only
  // the silent unit, 1 of 3.
  EXPECT_EQ(read(failed), "# veltra get: 1 of 3 units failed, were silent or were not reached\n" + address(12) + "\n");

  // The unit is back: the list runs exactly it again, and the next list is empty.
  b.set_faults({});
  // Cleared so that the re-run reading exactly the list shows as the first unit receiving nothing
  // at all.
  a.clear_received();
  // The same path is read as the hosts and then rewritten as the new failure list.
  const ToolRun again = veltra({"get", "--hosts", failed, "--failed-hosts", failed});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(a.received().empty());
  EXPECT_EQ(count_lines(read(failed), address(12)), 0u);

  // A list that cannot be written is said before any unit is touched.
  const std::string blocked = write("blocker", "") + "/failed.txt";
  c.clear_received();
  const ToolRun refused = veltra({"set", address(13), "HOSTNAME=x", "--failed-hosts", blocked});
  EXPECT_EQ(refused.code, kExitBadFile);
  EXPECT_NE(refused.err.find("cannot write the host list"), std::string::npos) << refused.err;
  EXPECT_TRUE(c.received().empty());
}

TEST_F(FleetOps, MaxFailuresStartsNoNewUnitOnceReachedAndListsTheSkippedOnes) {
  sim::Faults silent;
  silent.silent = true;
  std::vector<sim::SimUnit*> started;
  // With one job the units are taken one at a time in the order given, which makes the skipped
  // units fixed.
  std::vector<std::string> args = {"get",
                                   "--jobs",
                                   "1",
                                   "--timeout",
                                   "100",
                                   "--retries",
                                   "0",
                                   "--max-failures",
                                   "2",
                                   "--failed-hosts",
                                   path("failed.txt")};
  for (int i = 21; i <= 26; ++i) {
    // Units 21 and 23 are silent and 22 answers: the second failure comes at 23, so 24 to 26 are
    // never started, giving 1 succeeded, 2 silent, 3 skipped.
    started.push_back(&units.start(address(i), sim::default_settings(), i <= 23 && i != 22 ? silent : sim::Faults{}));
    args.push_back(address(i));
  }
  const ToolRun r = veltra(args);
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("6 units: 1 succeeded, 0 failed, 2 silent, 3 skipped"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the limit of 2 failures was reached, so no new unit was started"), std::string::npos) << r.err;
  for (int i = 24; i <= 26; ++i) {
    // started holds the units from 21 on, so i - 21 is unit i's place in it.
    EXPECT_TRUE(started[static_cast<std::size_t>(i - 21)]->received().empty()) << i;
    EXPECT_NE(r.err.find(address(i) + ": not started: the run had reached its limit of 2 failures"), std::string::npos);
  }
  // The list holds 2 silent and 3 skipped units, 5 addresses; its comment line carries no address.
  EXPECT_EQ(count_lines(read(path("failed.txt")), own_net().prefix()), 5u);
}

TEST_F(FleetOps, AFailedCanaryUploadStartsNoOtherUnit) {
  sim::Faults refusing;
  // The canary, the first unit given, is started with a fault setting of 1 so that its upload does
  // not succeed.
  refusing.wrong_ack_every = 1;
  auto& canary = units.start(address(31), sim::default_settings(), refusing);
  auto& second = units.start(address(32));
  auto& third = units.start(address(33));
  // The file's 3000 bytes are just any content long enough to be uploaded.
  const std::string file = write("site.wsf", std::string(3000, 'w'));
  const ToolRun r = veltra({"upload", address(31), address(32), address(33), "--wsf", file, "--canary", "1", "--json",
                            "--failed-hosts", path("upload-failed.txt")});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_TRUE(second.received().empty());
  EXPECT_TRUE(third.received().empty());
  EXPECT_EQ(count_lines(r.out, "\"status\":\"skipped\""), 2u) << r.out;
  // The canary and the units it held back, to be run again.
  EXPECT_EQ(count_lines(read(path("upload-failed.txt")), own_net().prefix()), 3u);
  EXPECT_NE(r.err.find("the canary failed: 1 of the first 1 unit did not succeed, so no other unit was started"),
            std::string::npos)
      << r.err;

  // A canary that succeeds lets the others go.
  canary.set_faults({});
  // With the canary's faults cleared, the same upload reaches every unit and exits 0.
  const ToolRun ok = veltra({"upload", address(31), address(32), address(33), "--wsf", file, "--canary", "1"});
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(third.files().size(), 1u);
}

TEST_F(FleetOps, EveryWriteCommandIsInTheAuditLogWithItsReadBack) {
  units.start(address(41));
  const ToolRun r = veltra({"set", address(41), "HOSTNAME=hall-41", "MAIL_PASS=n3w", "--verify"});
  ASSERT_EQ(r.code, 0) << r.err;
  // 13 records for a single set command: one per write command sent, not one per setting changed.
  EXPECT_EQ(auditLines(), 13u);
  const ToolRun audit = veltra({"audit", "--host", address(41), "--json"});
  EXPECT_EQ(audit.code, 0) << audit.err;
  // With --verify each recorded write is marked confirmed by its read-back.
  EXPECT_EQ(count_lines(audit.out, "\"confirmed\":true"), 13u) << audit.out;
  // The new password never appears in the audit output; the text view shows it only as "- →
  // changed".
  EXPECT_EQ(audit.out.find("n3w"), std::string::npos);
  EXPECT_NE(audit.out.find(R"("new":"hall-41","old":"VELTRA-SIM")"), std::string::npos) << audit.out;
  // The default simulated unit's MAC, which also names it in the inventory test.
  EXPECT_NE(audit.out.find(R"("mac":"00-1A-2B-3C-4D-5E")"), std::string::npos);
  const ToolRun text = veltra({"audit", "--since", "1h"});
  EXPECT_EQ(count_lines(text.out, "\tHOSTNAME\tVELTRA-SIM \u2192 hall-41\tconfirmed"), 1u) << text.out;
  EXPECT_EQ(count_lines(text.out, "\tMAIL_PASS\t- \u2192 changed\tconfirmed"), 1u) << text.out;
  // A host with no records prints nothing, not even a header.
  EXPECT_EQ(veltra({"audit", "--host", address(42)}).out, "");
}

// Which units got which file, and how it ended, can be told afterwards: one
// record per unit whose upload started, with the file's digest.
TEST_F(FleetOps, EveryUnitsUploadIsInTheAuditLogWithTheFilesDigest) {
  units.start(address(81));
  sim::Faults quiet;
  quiet.silent = true;
  // This unit never answers, so its upload ends silent after the 100 ms timeout and one resend.
  units.start(address(82), sim::default_settings(), quiet);
  const std::string file = write("fw.bin", "firmware bytes");
  const ToolRun r = veltra({"upload", address(81), address(82), "--system", file, "--timeout", "100", "--resend", "1"});
  EXPECT_EQ(r.code, kExitFailed) << r.err;
  const ToolRun audit = veltra({"audit", "--json"});
  ASSERT_EQ(audit.code, 0) << audit.err;
  std::map<std::string, QJsonObject> by_host;
  std::istringstream lines(audit.out);
  // Each line of the --json output is one record; keying by host keeps one per host, so a size of
  // 2 shows one record for each unit that started an upload.
  for (std::string line; std::getline(lines, line);) {
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    by_host[o.value("host").toString().toStdString()] = o;
  }
  ASSERT_EQ(by_host.size(), 2u) << audit.out;
  // sha256 of "firmware bytes"
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash("firmware bytes", QCryptographicHash::Sha256).toHex());
  for (const auto& [host, outcome] : {std::pair{address(81), "ok"}, std::pair{address(82), "silent"}}) {
    SCOPED_TRACE(host);
    const QJsonObject& o = by_host[host];
    EXPECT_EQ(o.value("event"), "upload");
    EXPECT_EQ(o.value("kind"), "system");
    EXPECT_EQ(o.value("file"), "fw.bin");
    // 14 is the length of "firmware bytes": 8, a space and 5.
    EXPECT_EQ(o.value("size"), 14);
    EXPECT_EQ(o.value("sha256"), digest);
    EXPECT_EQ(o.value("outcome"), outcome);
    EXPECT_FALSE(o.value("reason").toString().isEmpty());  // the outcome's own words
  }
  const ToolRun text = veltra({"audit", "--host", address(81)});
  // The text view shortens the digest to its first 12 hex digits.
  EXPECT_NE(text.out.find("\tupload system\tfw.bin (14 bytes, sha256 " + digest.left(12).toStdString() +
                          ")\tok: File successfully transmited.\n"),
            std::string::npos)
      << text.out;
  // The summary on standard error counts this host's records: no write commands and one upload.
  EXPECT_NE(text.err.find("0 write commands and 1 upload in"), std::string::npos) << text.err;
}

TEST_F(FleetOps, ARunThatCannotWriteTheAuditLogWritesNoUnit) {
  auto& unit = units.start(address(51));
  // The data folder would have to be made inside a file.
  qputenv("VELTRA_DATA_DIR", QFile::encodeName(QString::fromStdString(write("blocker", "") + "/data")));
  // The plan and upload files are written while this list is built, before any command runs.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"set", address(51), "HOSTNAME=x"},
                                             {"import", "--csv", write("p.csv", "host,NTP\n" + address(51) + ",off\n")},
                                             {"upload", address(51), "--system", write("f.bin", "x")}}) {
    const ToolRun r = veltra(args);
    EXPECT_EQ(r.code, kExitBadFile) << args[0];
    EXPECT_NE(r.err.find("cannot write the audit log"), std::string::npos) << r.err;
    // Uploads report "nothing was sent", the write commands "no unit was written".
    EXPECT_NE(r.err.find(args[0] == "upload" ? "nothing was sent" : "no unit was written"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(unit.received().empty());
  // Reading and previewing need no log.
  EXPECT_EQ(veltra({"set", address(51), "HOSTNAME=x", "--dry-run"}).code, 0);
}

TEST_F(FleetOps, BadRangesAndRatesAreRefusedBeforeAnyQuery) {
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--range", "10.0.0"}, "not a range"},
      {{"--range", "10.0.0.9-10.0.0.1"}, "empty"},
      {{"--range", "224.0.0.0/28"}, "empty"},
      {{"--range", "10.0.0.0/15"}, "more than a /16; add --force"},
      {{"--range", "10.0.0.0/24", "--rate", "0"}, "--rate: expected 1 to"},
      {{"--range", "10.0.0.0/24", "--rounds", "0"}, "--rounds: expected 1 to"},
  };
  // Every case runs under both commands; each name is copied into a std::string so it can start
  // the argument list.
  for (const std::string command : {"discover", "inventory"}) {
    for (const auto& c : cases) {
      std::vector<std::string> args = {command};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const ToolRun r = veltra(args);
      EXPECT_EQ(r.code, kExitUsage) << command << " " << c.said;
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
  }
  // No inventory file was left behind, so neither command ran a sweep.
  EXPECT_FALSE(QFile::exists(data() + "/inventory.json"));
}

// Ranges a person lists, overlapping or in one --range split by commas:
// every address is asked once, so the wait ends as soon as all have answered.
TEST_F(FleetOps, RangesSplitByCommasAndOverlappingRangesAskEachAddressOnce) {
  units.start(address(91));
  const struct {
    std::vector<std::string> ranges;
    const char* sent;
  } cases[] = {
      {{"--range", own_net().cidr(24), "--range", own_net().cidr(25)}, "(254 sent)"},
      {{"--range", own_net().cidr(26, 64) + "," + own_net().cidr(25)}, "(126 sent)"},
      {{"--range", own_net().range(91, 91) + ";" + own_net().cidr(28, 80)}, "(14 sent)"},
  };
  for (const auto& c : cases) {
    // A high rate and a 200 ms timeout keep each sweep short.
    std::vector<std::string> args = {"discover", "--rate", "5000", "--timeout", "200"};
    args.insert(args.end(), c.ranges.begin(), c.ranges.end());
    const ToolRun r = veltra(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(c.sent), std::string::npos) << c.sent << " " << r.err;
    // The unit answers once per sweep and is listed once, however many ranges cover it.
    EXPECT_EQ(count_lines(r.out, address(91)), 1u) << r.out;
  }
}

TEST_F(FleetOps, AnUnreadableInventoryIsKeptAsideAndTheRunCountsAsTheFirst) {
  units.start(address(61));
  ASSERT_TRUE(QDir().mkpath(data()));
  // JSON cut off mid-array, so the file is not valid JSON.
  const std::string garbage = "{\"format\":\"veltra-inventory\",\"units\":[";
  write("data/inventory.json", garbage);
  const ToolRun r = veltra({"inventory", "--address", address(61), "--timeout", "300"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("cannot be read (not JSON"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; kept aside as "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("this run counts as the first"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("new: 00-1A-2B-3C-4D-5E at " + address(61)), std::string::npos) << r.out;
  // The unreadable file is kept under a name matching this pattern; exactly one such file, with
  // the bytes unchanged.
  const QStringList aside = QDir(data()).entryList({QStringLiteral("inventory-unreadable-*.json")});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(read(data().toStdString() + "/" + aside[0].toStdString()), garbage);
  // A fresh inventory is written in its place.
  EXPECT_NE(read(data().toStdString() + "/inventory.json").find("\"veltra-inventory\""), std::string::npos);
}

TEST_F(FleetOps, MetricsSayWhatAnsweredAndWhatWentOfflineSinceTheLastRun) {
  // Addresses of their own, outside the ranges the sweep tests ask.
  const tests::Block net = tests::fresh_block();
  const auto own = [&](int last) { return net.at(last); };
  auto& stays = units.start(own(81));
  link::UnitSettings second = sim::default_settings();
  // A MAC of its own, so the two units show as separate lines in the metrics; the first keeps the
  // default.
  second.mac = {0x02, 0, 0, 0, 0x01, 0x82};
  units.start(own(82), second);
  const std::string metrics = path("veltra.prom");
  const std::vector<std::string> args = {"inventory", "--address", own(81),     "--address", own(82),
                                         "--timeout", "300",       "--metrics", metrics};
  const ToolRun first = veltra(args);
  ASSERT_EQ(first.code, 0) << first.err;
  // Searching with a newline on both sides matches whole lines only, not a metric that merely
  // starts the same.
  EXPECT_NE(read(metrics).find("\nveltra_inventory_units_answering 2\n"), std::string::npos) << read(metrics);

  // The second unit stops answering, so the next run must count it as offline.
  units.stop(own(82));
  const ToolRun again = veltra(args);
  EXPECT_EQ(again.code, 0) << again.err;
  const std::string text = read(metrics);
  for (const std::string& line :
       std::vector<std::string>{"veltra_inventory_units_answering 1", "veltra_inventory_units_offline 1",
                                "veltra_unit_up{mac=\"00-1A-2B-3C-4D-5E\",address=\"" + own(81) + "\"} 1",
                                "veltra_unit_up{mac=\"02-00-00-00-01-82\",address=\"" + own(82) + "\"} 0"})
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
  // The offline unit's last-seen time is the first run's, not this one's.
  const auto seen_at = [&](const std::string& metric) {
    const std::string key = metric + "{mac=\"02-00-00-00-01-82\",address=\"" + own(82) + "\"} ";
    const std::size_t at = text.find(key);
    // A metric that is missing reads as 0, which fails the checks below.
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + key.size()));
  };
  const std::string run_key = "\nveltra_inventory_run_timestamp_seconds ";
  const double run = std::stod(text.substr(text.find(run_key) + run_key.size()));
  // The offline unit was last seen during the first run: within 120 seconds before this run's
  // timestamp, and strictly before it.
  EXPECT_GT(seen_at("veltra_unit_last_seen_timestamp_seconds"), run - 120);
  EXPECT_LT(seen_at("veltra_unit_last_seen_timestamp_seconds"), run);

  // A folder where the file goes is said before any unit is asked.
  stays.clear_received();
  // The metrics path is the test's temporary folder itself, where no file can be written.
  const ToolRun blocked =
      veltra({"inventory", "--address", own(81), "--timeout", "300", "--metrics", dir_.path().toStdString()});
  EXPECT_EQ(blocked.code, kExitBadFile);
  EXPECT_NE(blocked.err.find("cannot write the metrics file"), std::string::npos) << blocked.err;
  EXPECT_NE(blocked.err.find("nothing was asked"), std::string::npos) << blocked.err;
  EXPECT_TRUE(stays.received().empty());
  // Standard output holds the inventory itself.
  EXPECT_EQ(veltra({"inventory", "--address", own(81), "--metrics", "-"}).code, kExitUsage);
  // Refusing standard output as the metrics path also comes before any unit is asked.
  EXPECT_TRUE(stays.received().empty());
}

TEST_F(FleetOps, SuccessiveAddressesAreCheckedForEveryUnitBeforeAnyIsWritten) {
  link::UnitSettings other_subnet = sim::default_settings();
  other_subnet.gateway = {10, 9, 0, 1};
  auto& a = units.start(address(71));
  auto& b = units.start(address(72), other_subnet);
  auto& c = units.start(address(73));
  const std::string hosts = write("hosts.txt", address(71) + "\n" + address(72) + "\n" + address(73) + "\n");
  const ToolRun refused = veltra({"set", "--hosts", hosts, "STATIC_IP=192.168.1.100+"});
  EXPECT_EQ(refused.code, kExitRefused);
  EXPECT_NE(refused.err.find(address(72) + ": STATIC_IP 192.168.1.101 is outside its subnet 10.9.0.0/24"),
            std::string::npos)
      << refused.err;
  // One unit's bad address stops the whole run; no unit is written, including those whose address
  // was fine.
  EXPECT_NE(refused.err.find("1 address refused; nothing written"), std::string::npos);
  for (const auto* u : {&a, &b, &c}) EXPECT_TRUE(writes_to(*u).empty());

  // Back on the default gateway, every successive address fits its unit's subnet.
  b.set_settings(sim::default_settings());
  // Successive addresses give each unit its own; one HOSTNAME beside them would not.
  EXPECT_EQ(veltra({"set", "--hosts", hosts, "STATIC_IP=192.168.1.100+", "HOSTNAME=row"}).code, kExitRefused);
  // MAIL_NAME may be the same on every unit, so it can go out alongside the successive addresses.
  const ToolRun done = veltra({"set", "--hosts", hosts, "STATIC_IP=192.168.1.100+", "MAIL_NAME=row"});
  EXPECT_EQ(done.code, 0) << done.err;
  EXPECT_EQ(a.settings().static_ip, (link::Ipv4{192, 168, 1, 100}));
  EXPECT_EQ(b.settings().static_ip, (link::Ipv4{192, 168, 1, 101}));
  EXPECT_EQ(c.settings().static_ip, (link::Ipv4{192, 168, 1, 102}));
  EXPECT_EQ(c.settings().mail_name, "row");
  // HOSTNAME was not part of the run that succeeded, so the refused run left it unchanged.
  EXPECT_NE(c.settings().hostname, "row");
}

}  // namespace
}  // namespace veltra::cli
