// A fleet of simulated units, a few of them silent.
#include <gtest/gtest.h>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

// Four of the 64 units never answer. The run must still end with the failure code, while each of
// the 60 others is written and read back.
TEST(Fleet, SilentUnitsFailTheRunWhileTheOthersAreWrittenAndVerified) {
  constexpr int kUnits = 64;
  const std::set<int> silent_ones = {5, 17, 40, 63};
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  // The list reaches the tool on standard input through "--hosts -". It opens with a '#' line, and
  // the summary still counts 64 units, so that line is not taken as a host.
  std::string host_list = "# the roll-out\n";
  for (int i = 1; i <= kUnits; ++i) {
    sim::Faults faults;
    faults.silent = silent_ones.count(i) > 0;
    units.start(net.at(i), sim::default_settings(), faults);
    host_list += net.at(i) + "\n";
  }
  const ToolRun r = veltra(
      {"set", "--hosts", "-", "MAIL_SMTP=fleet.example", "NTP=off", "--verify", "--jobs", "64", "--timeout", "150"},
      host_list);
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(count_lines(r.out, "read back: all settings match"), 60u) << r.out;
  // Silent units are counted apart from failed ones: 60 succeeded, 0 failed and 4 silent add up to
  // the 64 listed.
  EXPECT_NE(r.err.find("64 units: 60 succeeded, 0 failed, 4 silent"), std::string::npos) << r.err;
  for (int i = 1; i <= kUnits; ++i) {
    const std::string host = net.at(i);
    const auto& unit = units.at(host);
    if (silent_ones.count(i)) {
      EXPECT_NE(r.err.find(host + ": no response\n"), std::string::npos) << host;
      EXPECT_EQ(unit.settings().mail_smtp, sim::default_settings().mail_smtp) << host;  // written nothing
      // Besides keeping its default mail server, a silent unit has no write on record at all.
      EXPECT_TRUE(writes_to(unit).empty()) << host;
    } else {
      EXPECT_EQ(count_lines(r.out, host + ": "), 1u) << host;  // one line, prefixed by its host
      EXPECT_EQ(unit.settings().mail_smtp, "fleet.example") << host;
      EXPECT_FALSE(unit.settings().ntp) << host;
    }
  }

  // The JSON form: one object per unit and the same verdict.
  const ToolRun json = veltra({"get", net.at(1), net.at(5), "--json", "--timeout", "100", "--retries", "0"});
  // A single silent host among those asked is enough to make the whole get fail.
  EXPECT_EQ(json.code, kExitFailed);
  EXPECT_EQ(count_lines(json.out, "\"status\":\"ok\""), 1u) << json.out;
  EXPECT_EQ(count_lines(json.out, "\"status\":\"silent\""), 1u) << json.out;
}

}  // namespace
}  // namespace veltra::cli
