// How units are named: a host, a host with the MAC expected there, or a MAC
// alone placed through the remembered inventory; and the check of a read
// against the MAC expected.
#include <gtest/gtest.h>

#include "fleet/input/host_list.h"
#include "fleet/inventory/mac_names.h"
#include "fleet/unit/unit_target.h"
#include "link/core/hex.h"
#include "sim/sim_config.h"

namespace veltra::fleet {
namespace {

// Test MACs are written as text and parsed here; every literal given is a well-formed MAC.
link::Mac mac(const char* text) { return link::parse_mac(text); }

TEST(UnitTarget, AMacAfterAHostIsTheUnitExpectedThereAndAloneNamesAUnit) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // as target_text writes them
  } cases[] = {
      {"hosts", "10.0.0.1 hall-2", {"10.0.0.1", "hall-2"}},
      {"a MAC after its host", "10.0.0.1 02-00-00-00-00-01", {"10.0.0.1 02-00-00-00-00-01"}},
      {"with colons, in any case", "10.0.0.1 02:00:00:0a:0B:01", {"10.0.0.1 02-00-00-0A-0B-01"}},
      {"a MAC alone", "02-00-00-00-00-01", {"02-00-00-00-00-01"}},
      {"two MACs: the second stands alone",
       "10.0.0.1 02-00-00-00-00-01 02-00-00-00-00-02",
       {"10.0.0.1 02-00-00-00-00-01", "02-00-00-00-00-02"}},
      {"commas and comments",
       "10.0.0.1, 02-00-00-00-00-01 # hall\n10.0.0.2",
       {"10.0.0.1 02-00-00-00-00-01", "10.0.0.2"}},
      {"a MAC does not reach the host of the line before",
       "10.0.0.1\n02-00-00-00-00-01",
       {"10.0.0.1", "02-00-00-00-00-01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UnitTarget> targets;
    // Targets are appended to the vector passed in, one per host or lone MAC, in the order they
    // appear.
    read_host_lines(c.text, targets);
    std::vector<std::string> texts;
    // target_text writes a host alone, a MAC alone, or the host then its expected MAC after a
    // space, the MAC always with dashes and in capitals.
    for (const auto& t : targets) texts.push_back(target_text(t));
    EXPECT_EQ(texts, c.expected);
    // What a re-run file writes reads back as the same units.
    std::vector<UnitTarget> again;
    // host_list_text writes the targets as a host list; parsing that back must give equal targets,
    // so nothing a target holds is lost between writing and reading.
    read_host_lines(host_list_text("again", targets), again);
    EXPECT_EQ(again, targets);
  }
}

// The inventory remembers 02-00-00-00-00-02 at two addresses, so that MAC alone cannot be placed.
TEST(UnitTarget, AMacAloneIsPlacedWhereTheInventoryLastSawItOrRefused) {
  const auto remembered = [](const char* m, const char* address) {
    InventoryUnit u;
    u.mac = QString::fromLatin1(m);
    u.address = QString::fromLatin1(address);
    return u;
  };
  const std::vector<InventoryUnit> inventory = {remembered("02-00-00-00-00-01", "10.0.0.1"),
                                                remembered("02-00-00-00-00-02", "10.0.0.2"),
                                                remembered("02-00-00-00-00-02", "10.0.0.3")};
  // A target with an empty host takes the address remembered for its MAC and keeps the MAC as
  // expected; a target that already has a host and no MAC passes through unchanged.
  const auto placed = place_by_mac({{"", mac("02-00-00-00-00-01")}, {"10.0.0.9", std::nullopt}}, inventory);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(target_text((*placed)[0]), "10.0.0.1 02-00-00-00-00-01");
  EXPECT_EQ(target_text((*placed)[1]), "10.0.0.9");
  // One MAC the inventory lacks refuses the whole placement: no partial list comes back.
  const auto unknown = place_by_mac({{"", mac("02-00-00-00-00-07")}}, inventory);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().rfind("02-00-00-00-00-07: no unit with this MAC in the remembered inventory", 0), 0u);
  const auto twice = place_by_mac({{"", mac("02-00-00-00-00-02")}}, inventory);
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().find("at several addresses (10.0.0.2, 10.0.0.3)"), std::string::npos) << twice.error();
}

TEST(UnitTarget, AReadIsTheExpectedUnitsOnlyWhenItSaidThatMac) {
  net::SettingsRead read;
  read.settings = sim::default_settings();
  read.settings.mac = mac("02-00-00-00-00-01");
  // With no MAC expected, any read at the host confirms it.
  EXPECT_TRUE(confirm_unit(std::nullopt, "10.0.0.1", read));
  EXPECT_TRUE(confirm_unit(mac("02-00-00-00-00-01"), "10.0.0.1", read));
  const auto other = confirm_unit(mac("02-00-00-00-00-02"), "10.0.0.1", read);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "a different unit answers at 10.0.0.1 (MAC 02-00-00-00-00-01, not 02-00-00-00-00-02)");
  // read.settings.mac still holds the expected MAC, yet a MAC listed as missing makes the check
  // refuse, so the missing list takes precedence over the stored value.
  read.missing = {link::Code::MAC};
  const auto unknown = confirm_unit(mac("02-00-00-00-00-01"), "10.0.0.1", read);
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("did not say its MAC"), std::string::npos);
}

}  // namespace
}  // namespace veltra::fleet
