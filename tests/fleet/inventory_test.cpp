// The inventory's findings, what changed between two runs, and the
// remembered file: pure, with units made by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QTemporaryDir>

#include "fleet/inventory/inventory_diff.h"
#include "fleet/inventory/inventory_findings.h"
#include "fleet/inventory/inventory_store.h"

namespace veltra::fleet {
namespace {

// Every made unit was last seen at this time. Diff cases also use it as the last run's time.
const QDateTime kMonday = QDateTime::fromString(QStringLiteral("2024-05-06T09:00:00Z"), Qt::ISODate);

// A unit on 10.0.1.0/24 with DHCP off and its STATIC_IP as its address.
InventoryUnit unit(const char* mac, const char* address) {
  InventoryUnit u;
  u.mac = QString::fromLatin1(mac);
  u.address = QString::fromLatin1(address);
  u.answer = QStringLiteral("VELTRA unit");
  u.read = true;
  u.last_seen = kMonday;
  u.settings = {{"DHCP", false},          {"HOSTNAME", "hall"}, {"GATEWAY", "10.0.1.1"}, {"NETMASK", "255.255.255.0"},
                {"STATIC_IP", u.address}, {"MAC", u.mac}};
  return u;
}

// Tests pass every list through assign_keys before find_problems or a comparison, so each unit has
// a key there.
std::vector<InventoryUnit> keyed(std::vector<InventoryUnit> units) {
  assign_keys(units);
  return units;
}

// Keeps the findings' kinds in order, so each case checks the order of findings as well as their
// kinds.
std::vector<Finding::Kind> kinds(const std::vector<Finding>& findings) {
  std::vector<Finding::Kind> out;
  for (const auto& f : findings) out.push_back(f.kind);
  return out;
}

TEST(InventoryFindings, EachProblemIsFoundAndNamesItsUnits) {
  using K = Finding::Kind;
  // DHCP on does not excuse an address outside the gateway's subnet: this still gives
  // AddressOutsideSubnet.
  auto dhcp_elsewhere = unit("02-00-00-00-00-05", "10.0.9.5");
  dhcp_elsewhere.settings["DHCP"] = true;
  auto static_ip_taken = unit("02-00-00-00-00-06", "10.0.1.6");
  static_ip_taken.settings["STATIC_IP"] = "10.0.1.1";  // another unit answers from it
  // Inside the subnet with DHCP on, the case expects no finding.
  auto dhcp_in_subnet = unit("02-00-00-00-00-07", "10.0.1.77");
  dhcp_in_subnet.settings["DHCP"] = true;
  auto static_ip_elsewhere = unit("02-00-00-00-00-04", "10.0.9.4");
  static_ip_elsewhere.settings["STATIC_IP"] = "10.0.1.4";
  auto static_ip_shared = unit("02-00-00-00-00-08", "10.0.1.8");
  static_ip_shared.settings["STATIC_IP"] = "10.0.1.99";
  auto static_ip_shared_too = unit("02-00-00-00-00-09", "10.0.1.9");
  static_ip_shared_too.settings["STATIC_IP"] = "10.0.1.99";
  const struct {
    const char* name;
    std::vector<InventoryUnit> units;
    std::vector<K> found;
  } cases[] = {
      {"all in order", {unit("02-00-00-00-00-01", "10.0.1.1"), unit("02-00-00-00-00-02", "10.0.1.2")}, {}},
      {"one MAC, two addresses",
       {unit("02-00-00-00-00-01", "10.0.1.1"), unit("02-00-00-00-00-01", "10.0.1.2")},
       {K::SharedMac}},
      {"one STATIC_IP on two units", {static_ip_shared, static_ip_shared_too}, {K::SharedStaticIp}},
      {"outside its subnet, DHCP off", {static_ip_elsewhere}, {K::AddressOutsideSubnet}},
      {"a STATIC_IP that another unit holds and answers from",
       {unit("02-00-00-00-00-01", "10.0.1.1"), static_ip_taken},
       {K::SharedStaticIp, K::StaticIpInUse}},
      {"outside its subnet, DHCP on", {dhcp_elsewhere}, {K::AddressOutsideSubnet}},
      {"inside its subnet, DHCP on", {dhcp_in_subnet}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto units = keyed(c.units);
    const auto findings = find_problems(units);
    EXPECT_EQ(kinds(findings), c.found);
    // Every finding names at least one unit's key.
    for (const auto& f : findings) EXPECT_FALSE(f.keys.isEmpty());
  }
  // The text lists the units by address and MAC in the order they were given.
  const auto shared = find_problems(keyed({static_ip_shared, static_ip_shared_too}));
  EXPECT_EQ(
      shared[0].text.toStdString(),
      "STATIC_IP 10.0.1.99 is configured on 10.0.1.8 (MAC 02-00-00-00-00-08) and 10.0.1.9 (MAC 02-00-00-00-00-09)");
  const auto outside = find_problems(keyed({static_ip_elsewhere}));
  EXPECT_EQ(outside[0].text.toStdString(),
            "10.0.9.4 (MAC 02-00-00-00-00-04) answers from an address that is neither its STATIC_IP 10.0.1.4 nor in "
            "10.0.1.0/24, the subnet of its GATEWAY 10.0.1.1 and NETMASK 255.255.255.0");
}

TEST(InventoryDiff, NewGoneChangedAndBackAgainstTheLastRun) {
  auto moved = unit("02-00-00-00-00-03", "10.0.1.3");
  Inventory last{kMonday, keyed({unit("02-00-00-00-00-01", "10.0.1.1"), unit("02-00-00-00-00-02", "10.0.1.2"), moved,
                                 unit("02-00-00-00-00-04", "10.0.2.4")})};
  auto offline = unit("02-00-00-00-00-05", "10.0.1.5");
  offline.online = false;
  last.units.push_back(offline);
  // 05 was added after keyed, so keys are assigned again over the whole list.
  assign_keys(last.units);

  auto changed = unit("02-00-00-00-00-03", "10.0.1.3");
  changed.settings["HOSTNAME"] = "hall-3";
  // This run: 01 as before, 03 with a new HOSTNAME, 05 answering again, and 06 never seen. 02 did
  // not answer.
  const auto now = keyed({unit("02-00-00-00-00-01", "10.0.1.1"), changed, unit("02-00-00-00-00-05", "10.0.1.5"),
                          unit("02-00-00-00-00-06", "10.0.1.6")});
  // This run looked at 10.0.1.0/24 only: the unit on 10.0.2.4 is not gone.
  const auto looked = [](std::uint32_t a) {
    return (a >> 8) == (QHostAddress(QStringLiteral("10.0.1.0")).toIPv4Address() >> 8);
  };
  // Four changes: 02 Gone, 03 Changed, 05 Back, 06 New. 01 is unchanged, and 04 was not looked at.
  const auto changes = compare_inventories(last, now, looked);
  std::map<QString, UnitChange> by_mac;
  // Keyed by MAC, so the order of changes is not part of this test.
  for (const auto& c : changes) by_mac.emplace(c.unit.mac, c);
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(by_mac.at("02-00-00-00-00-02").kind, UnitChange::Kind::Gone);
  // A gone unit carries when it was last seen, taken from the last run.
  EXPECT_EQ(by_mac.at("02-00-00-00-00-02").last_seen, kMonday);
  EXPECT_EQ(by_mac.at("02-00-00-00-00-03").kind, UnitChange::Kind::Changed);
  ASSERT_EQ(by_mac.at("02-00-00-00-00-03").changes.size(), 1u);
  const ValueChange& hostname = by_mac.at("02-00-00-00-00-03").changes[0];
  EXPECT_EQ(hostname.name, "HOSTNAME");
  EXPECT_EQ(hostname.old, QJsonValue("hall"));
  EXPECT_EQ(hostname.now, QJsonValue("hall-3"));
  EXPECT_EQ(by_mac.at("02-00-00-00-00-05").kind, UnitChange::Kind::Back);
  EXPECT_EQ(by_mac.at("02-00-00-00-00-06").kind, UnitChange::Kind::New);

  // Merged one day later than the last run.
  const Inventory merged = merged_inventory(last, now, looked, kMonday.addDays(1));
  std::map<QString, bool> online;
  for (const auto& u : merged.units) online[u.mac] = u.online;
  // Six units: the five remembered plus the new 06.
  EXPECT_EQ(online.size(), 6u);
  EXPECT_FALSE(online["02-00-00-00-00-02"]);  // gone: kept, offline, with when it was last seen
  EXPECT_TRUE(online["02-00-00-00-00-04"]);   // not looked at: as remembered
  // asked holds for every unit in the looked range, whether it answered or is gone, and only 04 is
  // outside it.
  for (const auto& u : merged.units) EXPECT_EQ(u.asked, u.mac != "02-00-00-00-00-04") << u.mac.toStdString();
}

// What a lossy read did not bring, the MAC among it, is no change: the last
// known value stays, marked as not confirmed by this run.
TEST(InventoryDiff, AValueALossyReadDidNotBringIsNoChangeAndIsKept) {
  // Two units read in full at the last run; the two reads below each leave one value out.
  const Inventory last{kMonday, keyed({unit("02-00-00-00-00-01", "10.0.1.1"), unit("02-00-00-00-00-02", "10.0.1.2")})};
  auto lossy = unit("02-00-00-00-00-01", "10.0.1.1");
  lossy.settings.remove("HOSTNAME");
  lossy.missing << "HOSTNAME";
  // This read brings no MAC at all: mac is empty and MAC is missing.
  auto no_mac = unit("", "10.0.1.2");
  no_mac.settings.remove("MAC");
  no_mac.missing << "MAC";
  const auto now = keyed({lossy, no_mac});
  // Every address counts as looked at, so any remembered unit that fails to match a read would
  // show as Gone.
  const auto everywhere = [](std::uint32_t) { return true; };
  // No change at all: neither the missing HOSTNAME nor the missing MAC is taken as a change.
  EXPECT_TRUE(compare_inventories(last, now, everywhere).empty());
  const Inventory merged = merged_inventory(last, now, everywhere, kMonday.addDays(1));
  ASSERT_EQ(merged.units.size(), 2u);
  EXPECT_EQ(merged.units[0].settings.value("HOSTNAME"), "hall");
  EXPECT_TRUE(merged.units[0].missing.contains("HOSTNAME"));
  // The MAC-less read becomes the remembered unit ...02 again, with its MAC and key as they were.
  EXPECT_EQ(merged.units[1].mac, "02-00-00-00-00-02");
  EXPECT_EQ(merged.units[1].key, last.units[1].key);
  EXPECT_TRUE(merged.units[1].missing.contains("MAC"));
  // The next run that reads it all compares with what was known.
  EXPECT_TRUE(compare_inventories(merged,
                                  keyed({unit("02-00-00-00-00-01", "10.0.1.1"), unit("02-00-00-00-00-02", "10.0.1.2")}),
                                  everywhere)
                  .empty());
}

// Units are keyed by MAC: the unit whose MAC another unit took is still the
// unit it was, and the one that took it is a new unit where the old one is gone.
TEST(InventoryDiff, AMacThatASecondUnitNowSharesLeavesTheFirstUnitAsItWas) {
  const Inventory last{kMonday, keyed({unit("02-00-00-00-00-01", "10.0.1.1"), unit("02-00-00-00-00-02", "10.0.1.2")})};
  const auto now = keyed({unit("02-00-00-00-00-01", "10.0.1.1"), unit("02-00-00-00-00-01", "10.0.1.2")});
  const auto changes = compare_inventories(last, now, [](std::uint32_t) { return true; });
  ASSERT_EQ(changes.size(), 2u);
  // The order is checked here: New comes before Gone.
  EXPECT_EQ(changes[0].kind, UnitChange::Kind::New);
  EXPECT_EQ(changes[0].unit.address, "10.0.1.2");
  EXPECT_EQ(changes[1].kind, UnitChange::Kind::Gone);
  EXPECT_EQ(changes[1].unit.mac, "02-00-00-00-00-02");
}

TEST(InventoryStore, RemembersEveryUnitButNeverAPassword) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("inventory.json"));
  auto u = unit("02-00-00-00-00-01", "10.0.1.1");
  // Set before saving to check that the store strips passwords itself.
  u.settings["MAIL_PASS"] = "secret";  // a caller's slip
  u.interface_name = QStringLiteral("eth0");
  auto gone = unit("02-00-00-00-00-02", "10.0.1.2");
  gone.online = false;
  const Inventory saved{kMonday, keyed({u, gone})};
  // save_inventory reports success as a bool.
  ASSERT_TRUE(save_inventory(path, saved));
  QFile raw(path);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_FALSE(raw.readAll().contains("secret"));  // written after the units were stripped
  // The file just written is read back with the same loader used on a remembered file.
  const auto loaded = load_inventory(path, true);
  ASSERT_TRUE(loaded.inventory) << loaded.problem.toStdString();
  EXPECT_EQ(loaded.inventory->time, kMonday);
  ASSERT_EQ(loaded.inventory->units.size(), 2u);
  // The interface name and the offline state survive the round trip in unit order.
  EXPECT_EQ(loaded.inventory->units[0].interface_name, "eth0");
  EXPECT_FALSE(loaded.inventory->units[1].online);
  EXPECT_FALSE(loaded.inventory->units[0].settings.contains("MAIL_PASS"));
}

TEST(InventoryStore, AnUnreadableFileIsKeptAsideAndNeverOverwritten) {
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"not JSON", "{\"format\": \"veltra-inv"},
      {"another format", R"({"format":"something","version":1,"time":"2024-05-06T09:00:00Z","units":[]})"},
      {"a unit without its address",
       R"({"format":"veltra-inventory","version":1,"time":"2024-05-06T09:00:00Z","units":[{"mac":null}]})"},
      {"units that are no list",
       R"({"format":"veltra-inventory","version":1,"time":"2024-05-06T09:00:00Z","units":{}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so a file set aside in one case cannot meet the next.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inventory.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    // With false, the unreadable file stays where it is and no inventory is returned.
    const auto left = load_inventory(path, false);  // --no-remember: leaves the file where it is
    EXPECT_FALSE(left.inventory);
    EXPECT_FALSE(left.problem.isEmpty());
    // A file that could not be read and was not set aside must not be written over.
    EXPECT_FALSE(left.may_replace);
    EXPECT_TRUE(QFile::exists(path));
    // With true, the file is moved aside, the path is freed, and may_replace allows a new file
    // there.
    const auto moved = load_inventory(path, true);
    EXPECT_FALSE(moved.inventory);
    EXPECT_TRUE(moved.may_replace);
    ASSERT_FALSE(moved.kept_aside.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    QFile aside(moved.kept_aside);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The set-aside copy holds the same bytes as the original.
    EXPECT_EQ(aside.readAll(), c.bytes);  // nothing of it lost
  }
}

}  // namespace
}  // namespace veltra::fleet
