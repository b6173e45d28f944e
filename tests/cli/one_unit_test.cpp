// One unit is one unit however it is written, and no two units are given one
// identity.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

// The plain address and its "::ffff:" IPv4-mapped form name one unit. The upload goes out once,
// and the spelling that was dropped is named on standard error.
TEST(OneUnit, TwoSpellingsOfOneAddressAreServedOnce) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(40));
  QTemporaryDir dir;
  const std::string file = write_file(dir, "firmware.bin", std::string(3000, 'u'));
  const ToolRun upload = veltra({"upload", net.at(40), "::ffff:" + net.at(40), "--system", file});
  EXPECT_EQ(upload.code, 0) << upload.err;
  // A single file on the unit shows that the second spelling did not start a second upload.
  EXPECT_EQ(unit.files().size(), 1u);
  EXPECT_NE(upload.err.find("::ffff:" + net.at(40)), std::string::npos) << "the one left out is named\n" << upload.err;

  // A plan that names one unit twice is refused before anything is sent.
  unit.clear_received();
  // The packets from the upload were cleared first, so the last check sees only what the import
  // would have sent. Here rows 2 and 3 name the same unit.
  const std::string plan = write_file(
      dir, "plan.csv", "host,MAIL_SMTP\n" + net.at(40) + ",one.example\n::ffff:" + net.at(40) + ",two.example\n");
  const ToolRun planned = veltra({"import", "--csv", plan});
  EXPECT_EQ(planned.code, kExitRefused) << planned.err;
  EXPECT_NE(planned.err.find("planned twice"), std::string::npos) << planned.err;
  EXPECT_TRUE(unit.received().empty());
}

// STATIC_IP, MAC and HOSTNAME each identify one unit. Setting any of them on two hosts in one
// command is refused as a whole, even with NTP=on beside it.
TEST(OneIdentity, IdentitySettingsAreNeverGivenToSeveralUnits) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& a = units.start(net.at(41));
  auto& b = units.start(net.at(42));
  for (const char* identity : {"STATIC_IP=10.0.0.99", "MAC=02-00-00-00-00-99", "HOSTNAME=twin"}) {
    const ToolRun r = veltra({"set", net.at(41), net.at(42), identity, "NTP=on"});
    EXPECT_EQ(r.code, kExitRefused) << identity << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string(identity).substr(0, std::string(identity).find('='))), std::string::npos) << r.err;
  }
  EXPECT_TRUE(a.received().empty());
  EXPECT_TRUE(b.received().empty());
  // The rest may go to many, and an identity setting to one.
  EXPECT_EQ(veltra({"set", net.at(41), net.at(42), "NTP=on"}).code, 0);
  EXPECT_EQ(veltra({"set", net.at(41), "HOSTNAME=single"}).code, 0);

  QTemporaryDir dir;
  const struct {
    const char* what;
    std::string plan;
  } shared[] = {
      {"one static address", "host,STATIC_IP\n" + net.at(41) + ",10.0.0.99\n" + net.at(42) + ",10.0.0.99\n"},
      {"one MAC, written two ways",
       "host,MAC\n" + net.at(41) + ",02-00-00-00-00-99\n" + net.at(42) + ",02:00:00:00:00:99\n"},
      {"one host name", "host,HOSTNAME\n" + net.at(41) + ",twin\n" + net.at(42) + ",twin\n"},
  };
  // The accepted sets above did send packets, so both records are cleared before the plans are
  // tried.
  a.clear_received();
  b.clear_received();
  // Each plan gives both units one identity value. For MAC, the dash and colon spellings count as
  // the same address.
  for (const auto& c : shared) {
    const ToolRun r = veltra({"import", "--csv", write_file(dir, "plan.csv", c.plan)});
    EXPECT_EQ(r.code, kExitRefused) << c.what << "\n" << r.err;
    // The header is row 1, so row 3 is the second unit's row, the first one to repeat a value.
    EXPECT_NE(r.err.find("row 3"), std::string::npos) << c.what << "\n" << r.err;
  }
  EXPECT_TRUE(a.received().empty());
  EXPECT_TRUE(b.received().empty());
}

}  // namespace
}  // namespace veltra::cli
