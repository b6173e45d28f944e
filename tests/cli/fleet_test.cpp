// A fleet of simulated units on 127.0.60.x, a few of them silent.
#include <gtest/gtest.h>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

TEST(Fleet, SilentUnitsFailTheRunWhileTheOthersAreWrittenAndVerified) {
  constexpr int kUnits = 64;
  const std::set<int> silent_ones = {5, 17, 40, 63};
  std::vector<std::unique_ptr<sim::SimUnit>> units;
  std::string host_list = "# the roll-out\n";
  for (int i = 1; i <= kUnits; ++i) {
    const std::string address = "127.0.60." + std::to_string(i);
    sim::Faults faults;
    faults.silent = silent_ones.count(i) > 0;
    units.push_back(start_unit(address, sim::default_settings(), faults));
    host_list += address + "\n";
  }
  const ToolRun r = veltra({"set", "--hosts", "-", "MAIL_SMTP=fleet.example", "NTP=off", "--verify", "--jobs", "64", "--timeout",
                        "150"},
                       host_list);
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(count_lines(r.out, "read back: all settings match"), 60u) << r.out;
  EXPECT_NE(r.err.find("64 units: 60 succeeded, 0 failed, 4 silent"), std::string::npos) << r.err;
  for (int i = 1; i <= kUnits; ++i) {
    const std::string host = "127.0.60." + std::to_string(i);
    const auto& unit = *units[static_cast<std::size_t>(i - 1)];
    if (silent_ones.count(i)) {
      EXPECT_NE(r.err.find(host + ": no response\n"), std::string::npos) << host;
      EXPECT_EQ(unit.settings().mail_smtp, sim::default_settings().mail_smtp) << host;  // written nothing
      EXPECT_TRUE(writes_to(unit).empty()) << host;
    } else {
      EXPECT_EQ(count_lines(r.out, host + ": "), 1u) << host;  // one line, prefixed by its host
      EXPECT_EQ(unit.settings().mail_smtp, "fleet.example") << host;
      EXPECT_FALSE(unit.settings().ntp) << host;
    }
  }

  // The JSON form: one object per unit and the same verdict.
  const ToolRun json = veltra({"get", "127.0.60.1", "127.0.60.5", "--json", "--timeout", "100", "--retries", "0"});
  EXPECT_EQ(json.code, kExitFailed);
  EXPECT_EQ(count_lines(json.out, "\"status\":\"ok\""), 1u) << json.out;
  EXPECT_EQ(count_lines(json.out, "\"status\":\"silent\""), 1u) << json.out;
}

}  // namespace
}  // namespace veltra::cli
