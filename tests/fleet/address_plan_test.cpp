// Successive addresses: which are refused, and why, before anything is written.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QJsonObject>

#include "fleet/write/address_plan.h"
#include "sim/sim_config.h"

namespace veltra::fleet {
namespace {

// Turns dotted IPv4 text into a host-order number, so a test can add offsets to it and compare
// results; text that QHostAddress cannot read as IPv4 gives 0.
std::uint32_t ip(const char* text) { return QHostAddress(QString::fromLatin1(text)).toIPv4Address(); }

// A unit read at this address on 10.0.1.0/24 (gateway 10.0.1.1).
PlannedUnit planned(const char* host, std::uint8_t last_mac_byte) {
  // The unit is read, its subnet is known, and it answers from its own host address. That last
  // field is what lets another unit's planned address be refused as held by this one. The last MAC
  // byte tells units apart in the messages, so unit 1 prints as 02-00-00-00-00-01.
  PlannedUnit u;
  u.host = host;
  u.read = true;
  u.subnet_known = true;
  u.answers_from = ip(host);
  u.settings = sim::default_settings();
  u.settings.gateway = {10, 0, 1, 1};
  u.settings.netmask = {255, 255, 255, 0};
  u.mac = link::Mac{0x02, 0, 0, 0, 0, last_mac_byte};
  return u;
}

// A unit the inventory remembers, seen just now, with both the address it answered from and a
// STATIC_IP in its settings; online false gives the "offline since" wording.
InventoryUnit remembered(const char* mac, const char* address, const char* static_ip, bool online = true) {
  InventoryUnit k;
  k.mac = QString::fromLatin1(mac);
  k.address = QString::fromLatin1(address);
  k.read = true;
  k.online = online;
  k.last_seen = QDateTime::currentDateTimeUtc();
  k.settings = {{"STATIC_IP", QString::fromLatin1(static_ip)}};
  return k;
}

TEST(AddressPlan, EachAddressIsRefusedForItsOwnReason) {
  const std::vector<PlannedUnit> three = {planned("10.0.1.20", 1), planned("10.0.1.21", 2), planned("10.0.1.22", 3)};
  auto small_subnet = three;
  small_subnet[2].settings.netmask = {255, 255, 255, 252};  // 10.0.1.0/30: .1 and .2 only
  auto unknown_subnet = three;
  unknown_subnet[1].subnet_known = false;
  auto one_silent = three;
  one_silent[1].read = false;  // not reached: nothing judged, its place still counts
  auto with_static = three;
  with_static[2].static_ip = ip("10.0.1.100");
  // Units are given first, first+1 and first+2 in list order. From .19, the second unit gets .20,
  // which the first answers from. From .98, the third gets .100, its own STATIC_IP, and nothing is
  // refused. From .100, the first unit gets the third unit's STATIC_IP and is refused. A
  // remembered unit whose MAC is in the list holds nothing.
  const struct {
    const char* name;
    std::vector<PlannedUnit> units;
    const char* first;
    std::vector<InventoryUnit> inventory;
    std::vector<std::string> refused;  // each refusal starts with these
  } cases[] = {
      {"free addresses", three, "10.0.1.100", {}, {}},
      {"their own addresses, in order", three, "10.0.1.20", {}, {}},
      {"the last runs past the subnet",
       three,
       "10.0.1.253",
       {},
       {"10.0.1.22: STATIC_IP 10.0.1.255 is the network or broadcast"}},
      {"past the subnet",
       three,
       "10.0.2.1",
       {},
       {"10.0.1.20: STATIC_IP 10.0.2.1 is outside", "10.0.1.21", "10.0.1.22"}},
      {"a smaller subnet for one unit",
       small_subnet,
       "10.0.1.100",
       {},
       {"10.0.1.22: STATIC_IP 10.0.1.102 is outside its subnet 10.0.1.0/30"}},
      {"a subnet not known",
       unknown_subnet,
       "10.0.1.100",
       {},
       {"10.0.1.21: STATIC_IP 10.0.1.101 is its NETMASK or GATEWAY could not be read"}},
      {"held by another unit of the list",
       three,
       "10.0.1.19",
       {},
       {"10.0.1.21: STATIC_IP 10.0.1.20 is held by 10.0.1.20 (MAC 02-00-00-00-00-01), which answers from it",
        "10.0.1.22: STATIC_IP 10.0.1.21 is held by 10.0.1.21"}},
      {"held by a remembered unit's address",
       three,
       "10.0.1.100",
       {remembered("02-00-00-00-00-09", "10.0.1.101", "10.0.1.200")},
       {"10.0.1.21: STATIC_IP 10.0.1.101 is held by 10.0.1.101 (MAC 02-00-00-00-00-09), which answered from it"}},
      {"held by a remembered unit's STATIC_IP, offline",
       three,
       "10.0.1.100",
       {remembered("02-00-00-00-00-09", "10.0.1.50", "10.0.1.102", false)},
       {"10.0.1.22: STATIC_IP 10.0.1.102 is held by 10.0.1.50 (MAC 02-00-00-00-00-09), offline since"}},
      {"a remembered unit that is in the list holds nothing",
       three,
       "10.0.1.100",
       {remembered("02-00-00-00-00-02", "10.0.1.21", "10.0.1.100")},
       {}},
      {"a silent unit keeps its place", one_silent, "10.0.1.100", {}, {}},
      {"the gateway is no unit's",
       three,
       "10.0.1.0",
       {},
       {"10.0.1.20: STATIC_IP 10.0.1.0 is the network", "10.0.1.21: STATIC_IP 10.0.1.1 is its GATEWAY"}},
      {"another unit of the list holds it as its STATIC_IP",
       with_static,
       "10.0.1.100",
       {},
       {"10.0.1.20: STATIC_IP 10.0.1.100 is held by 10.0.1.22 (MAC 02-00-00-00-00-03), whose STATIC_IP it is"}},
      {"a unit's own STATIC_IP is its own", with_static, "10.0.1.98", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The audit log passed to held_addresses is empty here, so only the list and the inventory can
    // hold an address.
    const auto refused = address_refusals(c.units, ip(c.first), held_addresses(c.units, c.inventory, {}));
    ASSERT_EQ(refused.size(), c.refused.size()) << (refused.empty() ? "" : refused.front());
    // rfind from position 0 matches only at the start, so this checks a prefix and lets a message
    // go on, as with the time after "offline since".
    for (std::size_t i = 0; i < refused.size(); ++i) EXPECT_EQ(refused[i].rfind(c.refused[i], 0), 0u) << refused[i];
  }
}

// A STATIC_IP written to a unit that is not in the list now, and that the
// remembered inventory has not seen since, is still that unit's.
TEST(AddressPlan, AnAddressTheAuditLogGaveIsHeldByItsUnit) {
  const std::vector<PlannedUnit> two = {planned("10.0.1.20", 1), planned("10.0.1.21", 2)};
  // One STATIC_IP write as the audit log stores it; its host and time come back in the refusal
  // text.
  const auto write = [](const char* mac, const char* address) {
    return QJsonObject{{"event", "write"},
                       {"setting", "STATIC_IP"},
                       {"mac", mac},
                       {"new", address},
                       {"host", "10.0.1.40"},
                       {"program", "veltra"},
                       {"time", "2026-12-01T10:00:00.000Z"}};
  };
  // MAC 09's later write to .161 leaves .150 held by no one. MAC 01 is the first unit, so from
  // .160 it is given its own address, and only the second unit, given .161, is refused.
  const std::vector<QJsonObject> log = {
      write("02-00-00-00-00-09", "10.0.1.150"),  // given away, then changed: free again
      write("02-00-00-00-00-09", "10.0.1.161"),
      write("02-00-00-00-00-01", "10.0.1.160"),  // the first unit of the list itself
  };
  const auto refused = address_refusals(two, ip("10.0.1.160"), held_addresses(two, {}, log));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0],
            "10.0.1.21: STATIC_IP 10.0.1.161 is held by the unit with MAC 02-00-00-00-00-09, which "
            "veltra gave it at 2026-12-01T10:00:00.000Z (10.0.1.40, in the audit log)");
  // From .150 the two units get .150 and .151, and neither address is held.
  EXPECT_TRUE(address_refusals(two, ip("10.0.1.150"), held_addresses(two, {}, log)).empty());
}

TEST(AddressPlan, NoAddressFollowsTheLastOne) {
  EXPECT_EQ(address_at(ip("255.255.255.254"), 1), ip("255.255.255.255"));
  EXPECT_FALSE(address_at(ip("255.255.255.254"), 2));
}

}  // namespace
}  // namespace veltra::fleet
