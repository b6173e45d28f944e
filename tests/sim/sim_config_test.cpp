/*
 * Checks the simulator's configuration. apply_settings_text reads KEY=value lines into unit
 * settings and returns either success or an error text. parse_args turns command-line flags,
 * including a settings file and fault options, into a SimConfig and a help flag. unit_config
 * derives each unit of a group from the first unit's config. The error cases show that bad text
 * leaves the settings untouched and that bad flags are refused.
 */
#include "sim/sim_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace veltra::sim {
namespace {

TEST(SimConfig, SettingsTextSetsEveryKindOfValue) {
  auto s = default_settings();
  // The text mixes a comment line, a CRLF line ending, spaces around key and value, a blank line,
  // a MAC in mixed case and an empty value, and all of it must be accepted.
  const auto applied = apply_settings_text(
      "# a unit in the lab\n"
      "DHCP=1\r\n"
      "  HOSTNAME = lab-unit \n"
      "\n"
      "GATEWAY=10.0.0.1\n"
      "MAC=00-a1-B2-c3-D4-e5\n"
      "DYNAMIC_IP=10.0.0.77\n"
      "MAIL_PASS=\n",
      s);
  ASSERT_TRUE(applied) << applied.error();
  auto expected = default_settings();
  expected.dhcp = true;
  expected.hostname = "lab-unit";
  expected.gateway = {10, 0, 0, 1};
  expected.mac = {0x00, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
  expected.dynamic_ip = {10, 0, 0, 77};
  expected.mail_pass = "";
  EXPECT_EQ(s, expected);
}

TEST(SimConfig, SettingsTextErrorsNameTheLineAndChangeNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DHCP=1\nCOLOUR=red\n", "line 2: unknown setting 'COLOUR'"},
      {"NTP=yes", "line 1: NTP: expected 0 or 1"},
      {"GATEWAY=10.0.0.256", "line 1: GATEWAY: expected a dotted IPv4 address"},
      {"MAC=00-11-22-33-44", "line 1: MAC: expected a MAC address like 00-1A-2B-3C-4D-5E"},
      {"HOSTNAME=fourteen-chars", "line 1: HOSTNAME: longer than 13 characters"},
      {"just text", "line 1: expected KEY=value"},
  };
  for (const auto& [text, message] : cases) {
    auto s = default_settings();
    // Because the good DHCP=1 line before a bad one must not take effect either, settings are
    // applied only when every line is good.
    s.dhcp = false;
    const auto applied = apply_settings_text(text, s);
    ASSERT_FALSE(applied) << text;
    EXPECT_EQ(applied.error(), message);
    EXPECT_EQ(s, default_settings());
  }
}

TEST(SimConfig, FlagsFillTheConfig) {
  const std::string path = ::testing::TempDir() + "/sim_config_test_settings.txt";
  // The settings file is read during parse_args, so it is removed right after the call, before any
  // failed assertion could return early.
  std::ofstream(path) << "HOSTNAME=from-file\n";
  const auto parsed = parse_args({"--address",
                                  "127.0.10.9",
                                  "--port",
                                  "0",
                                  "--settings",
                                  path,
                                  "--query-payload",
                                  "hello",
                                  "--silent",
                                  "--delay",
                                  "20",
                                  "--late",
                                  "103:500",
                                  "--late",
                                  "101:5",
                                  "--drop",
                                  "0.25",
                                  "--lose",
                                  "0.02",
                                  "--seed",
                                  "9",
                                  "--wrong-ack-every",
                                  "4",
                                  "--save-dir",
                                  "/tmp/x",
                                  "--log",
                                  "-"});
  std::remove(path.c_str());
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& c = parsed->config;
  EXPECT_EQ(c.address, "127.0.10.9");
  EXPECT_EQ(c.port, 0);
  EXPECT_EQ(c.settings.hostname, "from-file");
  EXPECT_EQ(c.query_payload, "hello");
  EXPECT_TRUE(c.faults.silent);
  EXPECT_EQ(c.faults.delay_ms, 20);
  // Repeated --late flags each add a code:milliseconds pair to the map.
  EXPECT_EQ(c.faults.delay_for_code, (std::map<std::uint8_t, int>{{103, 500}, {101, 5}}));
  EXPECT_DOUBLE_EQ(c.faults.drop_rate, 0.25);
  EXPECT_DOUBLE_EQ(c.faults.lose_rate, 0.02);
  EXPECT_EQ(c.faults.seed, 9u);
  EXPECT_EQ(c.faults.wrong_ack_every, 4);
  EXPECT_EQ(c.save_dir, "/tmp/x");
  EXPECT_EQ(c.log_path, "-");
  EXPECT_FALSE(parsed->help);
  EXPECT_TRUE(parse_args({"--help"})->help);
  // --help wins even when an unknown flag follows it.
  EXPECT_TRUE(parse_args({"--help", "--bogus", "1"})->help);
  // With --units, --first gives the first unit's address.
  const auto fleet = parse_args({"--units", "256", "--first", "127.0.20.1"});
  ASSERT_TRUE(fleet) << fleet.error();
  EXPECT_EQ(fleet->config.units, 256);
  EXPECT_EQ(fleet->config.address, "127.0.20.1");
}

TEST(SimConfig, BadFlagsAreReported) {
  // Each case must fail: a port above 65535, a flag without a value, --late without milliseconds,
  // code 300 beyond one byte, a rate outside 0 to 1 or with trailing text, a negative delay, an
  // unknown flag, a stray argument, an unreadable settings file, zero units, and a group at
  // 0.0.0.0.
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "70000"},
      {"--port"},
      {"--late", "103"},
      {"--late", "300:5"},
      {"--drop", "1.5"},
      {"--drop", "0.5x"},
      {"--delay", "-1"},
      {"--bogus", "1"},
      {"--lose", "-0.1"},
      {"stray"},
      {"--settings", "/nonexistent/veltra-sim.txt"},
      {"--units", "0"},
      {"--units", "2", "--address", "0.0.0.0"},
  };
  for (const auto& args : cases) EXPECT_FALSE(parse_args(args)) << args[0];
}

// Units of one process are told apart as real ones are: each its own MAC, and
// each its own fault seed, so they do not all lose the same datagrams.
TEST(SimConfig, EachUnitOfAGroupHasItsOwnAddressMacAndSeed) {
  SimConfig first;
  // The first address ends in .254 and the MAC ends in FF-FF, so that the cases below show
  // carries.
  first.address = "127.0.20.254";
  first.settings.mac = {0x00, 0x1A, 0x2B, 0x3C, 0xFF, 0xFF};
  first.faults.seed = 7;
  const struct {
    int index;
    const char* address;
    link::Mac mac;
    std::uint32_t seed;
  } cases[] = {
      {0, "127.0.20.254", {0x00, 0x1A, 0x2B, 0x3C, 0xFF, 0xFF}, 7},  // the first unit as configured
      {1, "127.0.20.255", {0x00, 0x1A, 0x2B, 0x3D, 0x00, 0x00}, 8},
      {3, "127.0.21.1", {0x00, 0x1A, 0x2B, 0x3D, 0x00, 0x02}, 10},
  };
  for (const auto& c : cases) {
    const SimConfig unit = unit_config(first, c.index);
    EXPECT_EQ(unit.address, c.address) << c.index;
    EXPECT_EQ(unit.settings.mac, c.mac) << c.index;
    EXPECT_EQ(unit.faults.seed, c.seed) << c.index;
    EXPECT_EQ(unit.settings.hostname, first.settings.hostname) << c.index;
  }
}

}  // namespace
}  // namespace veltra::sim
