// The inventory as metrics for the node exporter's textfile collector: pure,
// with units made by hand.
#include <gtest/gtest.h>

#include <QHostAddress>

#include "fleet/inventory/inventory_metrics.h"

namespace veltra::fleet {
namespace {

// A run time with 250 ms, so the timestamps printed below show three decimals: 1714986000.250.
const QDateTime kRun = QDateTime::fromString(QStringLiteral("2024-05-06T09:00:00.250Z"), Qt::ISODateWithMs);
// An earlier, whole-second time for the offline unit, which prints as 1714757400.000.
const QDateTime kFriday = QDateTime::fromString(QStringLiteral("2024-05-03T17:30:00Z"), Qt::ISODate);

// Builds a unit with one flag setting both read and online. A test that needs the two to differ
// changes read afterwards.
InventoryUnit unit(const char* mac, const char* address, bool online, const QDateTime& seen) {
  InventoryUnit u;
  u.mac = QString::fromLatin1(mac);
  u.address = QString::fromLatin1(address);
  // With no MAC, the key falls back to the address. The MAC-less unit is still its own series,
  // labelled mac="".
  u.key = u.mac.isEmpty() ? u.address : u.mac;
  u.read = online;
  u.online = online;
  u.last_seen = seen;
  return u;
}

// The expected text is exact. Counts come first, then one findings line for every kind, including
// those at 0, then run time and duration. Per-unit series follow: answered units in their given
// order, then offline units.
TEST(InventoryMetrics, TheFileSaysEveryCountEveryKindAndEveryUnitOnce) {
  InventoryMetrics m;
  m.answered = {unit("02-00-00-00-00-01", "10.0.1.11", true, kRun), unit("02-00-00-00-00-02", "10.0.1.12", true, kRun),
                unit("", "10.0.1.13", true, kRun)};
  // This unit counts as answering (3) but not as read in full (2).
  m.answered[2].read = false;  // answered the presence query, not the reads
  m.offline = {unit("02-00-00-00-00-09", "10.0.1.19", false, kFriday)};
  // Findings name units by MAC. The per-unit count is the number of findings that list the unit:
  // ...01 is in one, ...02 is in both (2), and the MAC-less and offline units are in none (0). The
  // finding texts are not printed in the metrics.
  m.findings = {{Finding::Kind::SharedStaticIp,
                 "STATIC_IP 10.0.1.99 is configured on ...",
                 {"02-00-00-00-00-01", "02-00-00-00-00-02"},
                 {}},
                {Finding::Kind::AddressOutsideSubnet, "10.0.1.12 answers from ...", {"02-00-00-00-00-02"}, {}}};
  m.time = kRun;
  // 1.5 is printed with three decimals, as 1.500.
  m.duration_seconds = 1.5;
  EXPECT_EQ(metrics_text(m),
            "# HELP veltra_inventory_units_answering Units that answered in the last inventory run.\n"
            "# TYPE veltra_inventory_units_answering gauge\n"
            "veltra_inventory_units_answering 3\n"
            "# HELP veltra_inventory_units_read_in_full Units of the last run whose settings were all read.\n"
            "# TYPE veltra_inventory_units_read_in_full gauge\n"
            "veltra_inventory_units_read_in_full 2\n"
            "# HELP veltra_inventory_units_offline Remembered units that the last run looked for and did not find.\n"
            "# TYPE veltra_inventory_units_offline gauge\n"
            "veltra_inventory_units_offline 1\n"
            "# HELP veltra_inventory_findings Findings of the last run, by kind.\n"
            "# TYPE veltra_inventory_findings gauge\n"
            "veltra_inventory_findings{kind=\"shared-mac\"} 0\n"
            "veltra_inventory_findings{kind=\"shared-static-ip\"} 1\n"
            "veltra_inventory_findings{kind=\"static-ip-in-use\"} 0\n"
            "veltra_inventory_findings{kind=\"outside-subnet\"} 1\n"
            "# HELP veltra_inventory_run_timestamp_seconds When the last inventory run ended, in Unix time.\n"
            "# TYPE veltra_inventory_run_timestamp_seconds gauge\n"
            "veltra_inventory_run_timestamp_seconds 1714986000.250\n"
            "# HELP veltra_inventory_run_duration_seconds How long the last inventory run took.\n"
            "# TYPE veltra_inventory_run_duration_seconds gauge\n"
            "veltra_inventory_run_duration_seconds 1.500\n"
            "# HELP veltra_unit_up 1 when the unit answered in the last run, 0 when it is offline.\n"
            "# TYPE veltra_unit_up gauge\n"
            "veltra_unit_up{mac=\"02-00-00-00-00-01\",address=\"10.0.1.11\"} 1\n"
            "veltra_unit_up{mac=\"02-00-00-00-00-02\",address=\"10.0.1.12\"} 1\n"
            "veltra_unit_up{mac=\"\",address=\"10.0.1.13\"} 1\n"
            "veltra_unit_up{mac=\"02-00-00-00-00-09\",address=\"10.0.1.19\"} 0\n"
            "# HELP veltra_unit_last_seen_timestamp_seconds When the unit last answered, in Unix time.\n"
            "# TYPE veltra_unit_last_seen_timestamp_seconds gauge\n"
            "veltra_unit_last_seen_timestamp_seconds{mac=\"02-00-00-00-00-01\",address=\"10.0.1.11\"} 1714986000.250\n"
            "veltra_unit_last_seen_timestamp_seconds{mac=\"02-00-00-00-00-02\",address=\"10.0.1.12\"} 1714986000.250\n"
            "veltra_unit_last_seen_timestamp_seconds{mac=\"\",address=\"10.0.1.13\"} 1714986000.250\n"
            "veltra_unit_last_seen_timestamp_seconds{mac=\"02-00-00-00-00-09\",address=\"10.0.1.19\"} 1714757400.000\n"
            "# HELP veltra_unit_findings Findings of the last run about the unit.\n"
            "# TYPE veltra_unit_findings gauge\n"
            "veltra_unit_findings{mac=\"02-00-00-00-00-01\",address=\"10.0.1.11\"} 1\n"
            "veltra_unit_findings{mac=\"02-00-00-00-00-02\",address=\"10.0.1.12\"} 2\n"
            "veltra_unit_findings{mac=\"\",address=\"10.0.1.13\"} 0\n"
            "veltra_unit_findings{mac=\"02-00-00-00-00-09\",address=\"10.0.1.19\"} 0\n");
}

TEST(InventoryMetrics, AnEmptyRunStillSaysItRanAndFoundNothing) {
  // Only the time is set: no units, no findings, no duration.
  InventoryMetrics m;
  m.time = kRun;
  const std::string text = metrics_text(m);
  // Each needle starts with a newline, so it matches a whole line and not the tail of a longer
  // metric name.
  EXPECT_NE(text.find("\nveltra_inventory_units_answering 0\n"), std::string::npos) << text;
  // Each kind still gets a line with 0, so a collector sees the series drop to zero rather than
  // vanish.
  EXPECT_NE(text.find("\nveltra_inventory_findings{kind=\"shared-mac\"} 0\n"), std::string::npos) << text;
  // The run time is still printed when nothing was found.
  EXPECT_NE(text.find("\nveltra_inventory_run_timestamp_seconds 1714986000.250\n"), std::string::npos) << text;
  // Each per-unit metric is still declared, with no series.
  EXPECT_NE(text.find("# TYPE veltra_unit_up gauge\n# HELP veltra_unit_last_seen"), std::string::npos) << text;
}

// offline_where_looked takes the merged inventory's units that are not online and whose address
// passes the predicate.
TEST(InventoryMetrics, OfflineAreTheRememberedUnitsWhereTheRunLooked) {
  Inventory merged;
  merged.units = {unit("02-00-00-00-00-01", "10.0.1.11", true, kRun),       // answered now
                  unit("02-00-00-00-00-08", "10.0.1.18", false, kFriday),   // gone where the run looked
                  unit("02-00-00-00-00-09", "10.0.9.19", false, kFriday)};  // remembered elsewhere
  const auto in_hall = [](std::uint32_t a) { return (a & 0xFFFFFF00u) == QHostAddress("10.0.1.0").toIPv4Address(); };
  const auto offline = offline_where_looked(merged, in_hall);
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_EQ(offline[0].address, QStringLiteral("10.0.1.18"));
}

}  // namespace
}  // namespace veltra::fleet
