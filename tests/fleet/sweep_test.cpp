// Address ranges, and sweeps of them against simulated units on 127.0.161.x.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>

#include "fleet/sweep/sweep.h"
#include "link/core/requests.h"
#include "sim/sim_unit.h"
#include "tests/support/loopback.h"
#include "tests/support/sim_units.h"

namespace veltra::fleet {
namespace {

std::uint32_t ip(const char* text) { return QHostAddress(QString::fromLatin1(text)).toIPv4Address(); }

TEST(AddressRange, WhatARangeAsksAndWhatIsRefused) {
  const struct {
    const char* text;
    std::uint64_t asked;  // 0: refused
    const char* first;    // the first address asked
    const char* refusal;  // part of the reason
  } cases[] = {
      {"10.1.0.0/22", 1022, "10.1.0.1", ""},
      {"10.1.2.77/22", 1022, "10.1.0.1", ""},  // the /22 that holds it
      {"10.1.0.8/30", 2, "10.1.0.9", ""},
      {"10.1.0.8/31", 2, "10.1.0.8", ""},  // no network or broadcast address in a /31
      {"10.1.0.9/32", 1, "10.1.0.9", ""},
      {"10.1.0.250-10.1.1.5", 12, "10.1.0.250", ""},              // a from-to range keeps .255 and .0
      {"223.255.255.254-224.0.0.3", 2, "223.255.255.254", ""},    // multicast left out
      {"0.0.0.0/7", 16777216 * 2 - 16777216 - 1, "1.0.0.0", ""},  // 0.x.x.x left out
      {"10.1.0.5-10.1.0.1", 0, "", "empty"},
      {"224.0.0.0/24", 0, "", "empty"},
      {"255.255.255.255/32", 0, "", "empty"},
      {"10.1.0.0/33", 0, "", "prefix length"},
      {"10.1.0.0/08", 0, "", "prefix length"},
      {"10.1.0.0/", 0, "", "prefix length"},
      {"010.1.0.0/24", 0, "", "no leading zeros"},
      {"10.1.0", 0, "", "not a range"},
      {"hall-7/24", 0, "", "not a dotted IPv4 address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto range = parse_range(c.text);
    if (c.asked == 0) {
      ASSERT_FALSE(range);
      EXPECT_NE(range.error().find(c.refusal), std::string::npos) << range.error();
      continue;
    }
    ASSERT_TRUE(range) << range.error();
    EXPECT_EQ(range->asked_count(), c.asked);
    const auto first = next_asked(*range);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, ip(c.first));
    if (c.asked < 5000) {  // walking it gives the same count
      std::uint64_t walked = 0;
      for (auto a = first; a; a = next_asked(*range, *a)) ++walked;
      EXPECT_EQ(walked, c.asked);
    }
  }
}

std::size_t queries_to(const sim::SimUnit& unit) {
  std::size_t n = 0;
  for (const auto& d : unit.received())
    if (d.bytes == link::build_unit_query()) ++n;
  return n;
}

std::set<QString> addresses(const SweepReport& report) {
  std::set<QString> out;
  for (const auto& r : report.found) out.insert(r.address.toString());
  return out;
}

TEST(Sweep, FindsEveryUnitOfARangeOnceAndAsksOnlyWhatARangeHolds) {
  tests::SimUnits units;
  const sim::SimUnit& first = units.start("127.0.161.1");
  const sim::SimUnit& six = units.start("127.0.161.6");
  const sim::SimUnit& outside = units.start("127.0.161.9");  // a named unit outside the range
  SweepPlan plan;
  plan.ranges.push_back(*parse_range("127.0.161.0/29"));
  plan.named.push_back(ip("127.0.161.9"));
  plan.named.push_back(ip("127.0.161.6"));  // also in the range: still one unit
  // The range reaches .6 some 120 ms after .6 was asked by name, time for its
  // answer to come first; on a machine so slow that it does not, asking .6
  // again is right, and the count below allows exactly that.
  plan.rate = 50;
  plan.wait_ms = 300;
  net::UdpClient client;
  client.set_broadcast_enabled(false);
  const SweepReport report = sweep(client, plan);
  EXPECT_EQ(addresses(report), (std::set<QString>{"127.0.161.1", "127.0.161.6", "127.0.161.9"}));
  EXPECT_EQ(report.found.size(), 3u);
  ASSERT_EQ(report.queries.size(), 1u);
  EXPECT_EQ(queries_to(first), 1u);
  EXPECT_EQ(queries_to(outside), 1u);
  ASSERT_GE(queries_to(six), 1u);
  ASSERT_LE(queries_to(six), 2u);
  // The named two, then .1 to .6 but .6 once it had answered.
  EXPECT_EQ(report.queries[0], 2u + 5u + (queries_to(six) - 1));
  EXPECT_TRUE(plan.covers(ip("127.0.161.7")));
  EXPECT_FALSE(plan.covers(ip("127.0.161.8")));
}

TEST(Sweep, LaterRoundsAskOnlyTheAddressesThatStayedSilent) {
  tests::SimUnits units;
  auto& answering = units.start("127.0.161.17");
  sim::Faults lost;
  lost.silent = true;
  auto& quiet = units.start("127.0.161.18", sim::default_settings(), lost);
  SweepPlan plan;
  plan.ranges.push_back(*parse_range("127.0.161.17-127.0.161.18"));
  plan.rounds = 3;
  plan.wait_ms = 100;
  net::UdpClient client;
  client.set_broadcast_enabled(false);
  const SweepReport report = sweep(client, plan);
  EXPECT_EQ(addresses(report), (std::set<QString>{"127.0.161.17"}));
  EXPECT_EQ(report.queries, (std::vector<std::uint64_t>{2, 1, 1}));
  EXPECT_EQ(queries_to(answering), 1u);
  EXPECT_EQ(queries_to(quiet), 3u);
}

// No query goes before its time: the n-th of a round not before n/rate s.
TEST(Sweep, NeverAsksFasterThanTheRate) {
  tests::SimUnits units;
  units.start("127.0.161.33");
  SweepPlan plan;
  plan.ranges.push_back(*parse_range("127.0.161.32/27"));  // 30 addresses
  plan.rate = 100;
  plan.wait_ms = 50;
  net::UdpClient client;
  client.set_broadcast_enabled(false);
  QElapsedTimer clock;
  clock.start();
  const SweepReport report = sweep(client, plan);
  EXPECT_GE(clock.elapsed(), 290);  // 29 intervals of 10 ms at the least
  EXPECT_EQ(report.queries[0], 30u);
  EXPECT_EQ(report.found.size(), 1u);
}

// Named units are asked without pacing: their answers must never pile up
// past what the socket's receive buffer holds (about 200 by default).
TEST(Sweep, ManyNamedUnitsAllAnswerThoughAskedAtOnce) {
  constexpr int kUnits = 600;
  sim::SimConfig first;
  first.address = tests::fresh_blocks(4).front().at(1);  // room for all of them
  first.faults.delay_ms = 80;                            // answers held back come together
  tests::SimUnits units;
  units.start_many(kUnits, first);
  SweepPlan plan;
  for (int i = 0; i < kUnits; ++i) plan.named.push_back(ip(sim::unit_config(first, i).address.c_str()));
  plan.wait_ms = 1000;
  net::UdpClient client;
  client.set_broadcast_enabled(false);
  const SweepReport report = sweep(client, plan);
  EXPECT_EQ(report.found.size(), static_cast<std::size_t>(kUnits));
}

TEST(Sweep, AStopEndsTheSweepBetweenTwoQueries) {
  SweepPlan plan;
  plan.ranges.push_back(*parse_range("127.0.161.64/26"));
  plan.rate = 50;
  std::size_t asked = 0;
  net::UdpClient client;
  client.set_broadcast_enabled(false);
  QElapsedTimer clock;
  clock.start();
  const SweepReport report = sweep(client, plan, [&] { return ++asked < 5; });
  EXPECT_LT(report.queries[0], 5u);
  EXPECT_LT(clock.elapsed(), 1000);
}

}  // namespace
}  // namespace veltra::fleet
