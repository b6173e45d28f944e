// Sending again after silence, through the relay losing chosen datagrams:
// one loss costs one copy and the unit holds the file once;
// without resends the first silence still ends the upload.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>
#include <regex>

#include "link/core/block_transfer.h"
#include "link/core/upload_kind.h"
#include "link/net/uploader.h"
#include "tests/cli/cli_harness.h"
#include "tests/hostile/relayed_unit.h"
#include "tests/support/loopback.h"
#include "tests/upload/upload_fixture.h"

using namespace veltra;
using relay::Direction;

namespace {

constexpr int kBlocks = 12;
constexpr std::size_t kFileSize = (kBlocks - 1) * 256 + 100;
constexpr int kSpan = 40;  // datagrams of one direction judged by the chosen seed

std::size_t countTagged(const sim::SimUnit& unit, std::string_view tag) {
  std::size_t n = 0;
  for (const auto& d : unit.received())
    if (d.bytes.size() >= tag.size() && std::equal(tag.begin(), tag.end(), d.bytes.begin())) ++n;
  return n;
}

// The core loop with a resend floor far above any scheduling delay, so the
// one copy sent again is the one the loss called for.
TEST(ResendAfterSilence, OneLossCostsOneCopyAndTheUnitHoldsTheFileOnce) {
  const struct {
    const char* what;
    Direction direction;
    int index;  // in its direction: 0 the announcement or its answer, k the block k-1 or its acknowledgement
  } cases[] = {
      {"announcement lost", Direction::ToUnit, 0},
      {"answer to the announcement lost", Direction::FromUnit, 0},
      {"first block lost", Direction::ToUnit, 1},
      {"a middle block lost", Direction::ToUnit, 6},
      {"last block lost", Direction::ToUnit, kBlocks},
      {"first acknowledgement lost", Direction::FromUnit, 1},
      {"a middle acknowledgement lost", Direction::FromUnit, 6},
      {"last acknowledgement lost", Direction::FromUnit, kBlocks},
  };
  constexpr int kTimeoutMs = 1000;
  const link::Bytes file = upload_test::filePattern(kFileSize, 3);
  const tests::Block net = tests::fresh_block();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(i);
    relayed::RelayedUnit link(net.at(10 + n), net.at(30 + n), relayed::losingOnly(c.direction, c.index, kSpan));
    net::UdpClient client;
    client.set_local_address(QHostAddress(net.text(50 + n)));
    client.set_receive_timeout(kTimeoutMs);
    net::UploadOptions options;
    options.resends = 2;
    options.min_resend_wait = std::chrono::milliseconds(100);
    QElapsedTimer clock;
    clock.start();
    const net::UploadOutcome out = net::upload_bytes(client, net.text(10 + n), link::kWebUpload, file, {}, options);
    const qint64 took = clock.elapsed();

    EXPECT_EQ(out.result, net::UploadResult::Succeeded) << out.message();
    EXPECT_EQ(out.resends, 1u);
    EXPECT_EQ(out.retry_count, 0);
    const bool announcement = c.index == 0;
    EXPECT_EQ(out.packets_sent, kBlocks + (announcement ? 0u : 1u));
    // Before any round trip is known the wait is the whole receive timeout;
    // after that a lost block costs far less.
    if (!announcement) {
      EXPECT_LT(took, kTimeoutMs);
    }
    // The copy that was lost never arrived; an answer that was lost leaves
    // the unit with its datagram twice.
    const std::size_t twice = c.direction == Direction::FromUnit ? 1 : 0;
    EXPECT_EQ(countTagged(link.unit(), link::kAnnounceTag), 1 + (announcement ? twice : 0));
    EXPECT_EQ(countTagged(link.unit(), link::kWebBlockTag), kBlocks + (announcement ? 0 : twice));
    const auto files = link.unit().files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].bytes == file);
    EXPECT_TRUE(files[0].block_sums_ok && files[0].whole_sum_ok);
    EXPECT_EQ(link.stats().to_unit.dropped + link.stats().from_unit.dropped, 1u);
  }
}

std::size_t jsonCount(const std::string& out, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\"" + key + "\":([0-9]+)"))) return SIZE_MAX;
  return std::stoul(m[1]);
}

// The command line's --resend with the real floor: a loss is survived only
// when asked for, and otherwise the first silence ends the upload as before.
TEST(ResendOnCommandLine, LossesAreSentAgainOnlyWhenAsked) {
  const struct {
    const char* what;
    Direction direction;
    std::vector<std::string> options;
    int code;
  } cases[] = {
      {"block lost, --resend 3", Direction::ToUnit, {"--resend", "3"}, 0},
      {"acknowledgement lost, --resend 3", Direction::FromUnit, {"--resend", "3"}, 0},
      {"block lost, --resend 0", Direction::ToUnit, {"--resend", "0"}, cli::kExitNoResponse},
      {"block lost, no --resend", Direction::ToUnit, {}, cli::kExitNoResponse},
  };
  constexpr int kLost =
      4;  // the fourth datagram one way: after the MAC request and the announcement, block 1, or its answer
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("site.wsf"));
  const link::Bytes file = upload_test::filePattern(kFileSize, 4);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
  }
  const tests::Block net = tests::fresh_block();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(i);
    const std::string relay = net.at(10 + n);
    relayed::RelayedUnit link(relay, net.at(30 + n), relayed::losingOnly(c.direction, kLost, kSpan));
    std::vector<std::string> args{"upload", relay, "--wsf", path.toStdString(), "--json", "--timeout", "200"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = cli::harness::veltra(args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    const auto files = link.unit().files();
    if (c.code == 0) {
      EXPECT_GE(jsonCount(r.out, "resends"), 1u) << r.out;
      EXPECT_EQ(jsonCount(r.out, "repeats"), 0u) << r.out;
      ASSERT_EQ(files.size(), 1u);
      EXPECT_TRUE(files[0].bytes == file);
    } else {
      EXPECT_NE((r.out + r.err).find("Abort! No response from Client."), std::string::npos) << r.out << r.err;
      // The unit's MAC is asked before the announcement: one datagram fewer is a block.
      EXPECT_EQ(jsonCount(r.out + r.err, "packets"), static_cast<std::size_t>(kLost - 1));
      EXPECT_EQ(jsonCount(r.out + r.err, "resends"), 0u);
      EXPECT_TRUE(files.empty());
    }
  }
}

TEST(ResendOnCommandLine, CountOutsideItsRangeIsAUsageError) {
  for (const char* bad : {"-1", "101", "x", ""}) {
    const auto r = cli::harness::veltra({"upload", tests::fresh_address(), "--wsf", "none.wsf", "--resend", bad});
    EXPECT_EQ(r.code, cli::kExitUsage) << bad;
    EXPECT_NE(r.err.find("--resend: expected 0 to 100"), std::string::npos) << bad << r.err;
  }
}

}  // namespace
