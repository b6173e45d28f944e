// The upload loop against a simulated unit on loopback, judged by what the
// unit received rather than by what the sender meant to send.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <chrono>
#include <memory>
#include <thread>

#include "link/core/block_transfer.h"
#include "link/core/reply.h"
#include "link/net/precise_pause.h"
#include "link/net/uploader.h"
#include "tests/support/loopback.h"
#include "tests/upload/upload_fixture.h"

using namespace veltra;
using namespace upload_test;
using link::kSystemUpload;
using link::kWebUpload;
using net::UploadResult;

namespace {

// The /24 this test's process holds: the unit at .N, its client at .10N.
const tests::Block& own() {
  static const tests::Block net = tests::fresh_block();
  return net;
}

// Hooks as the dialog sets them, recording everything they saw.
struct Recorder {
  std::vector<int> bar;
  int otherReplies = 0;
  int pumps = 0;

  net::UploadHooks hooks() {
    net::UploadHooks h;
    h.pump = [this] { ++pumps; };
    h.progress = [this](int p) { bar.push_back(p); };
    h.other_reply = [this](const link::DecodedReply&) { ++otherReplies; };
    return h;
  }
};

std::uint16_t numberOf(const Bytes& packet) { return static_cast<std::uint16_t>(packet[11] << 8 | packet[12]); }

}  // namespace

TEST(Uploader, UnitHoldsExactlyTheFileForEverySize) {
  UnitOnLoopback env(own().at(1), own().at(101), 1000);
  const struct {
    const link::UploadKind* kind;
    std::size_t size;
  } cases[] = {{&kWebUpload, 1},      {&kWebUpload, 256},       {&kWebUpload, 257},   {&kWebUpload, 1000},
               {&kWebUpload, 380000}, {&kSystemUpload, 134999}, {&kSystemUpload, 513}};
  unsigned seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind->name) + " of " + std::to_string(c.size) + " bytes");
    env.unit().clear_received();
    const Bytes file = filePattern(c.size, seed++);
    const QString path = env.writeFile(QStringLiteral("f%1.bin").arg(seed), file);
    Recorder r;
    const net::UploadOutcome out = net::upload_file(env.client(), env.target(), *c.kind, path, r.hooks());

    EXPECT_EQ(out.result, UploadResult::Succeeded);
    EXPECT_EQ(out.message(), "File successfully transmited.");
    const auto files = env.unit().files();
    ASSERT_FALSE(files.empty());
    const sim::ReceivedFile& got = files.back();
    EXPECT_EQ(got.system, c.kind == &kSystemUpload);
    EXPECT_TRUE(got.bytes == file);
    EXPECT_TRUE(got.block_sums_ok);
    EXPECT_TRUE(got.whole_sum_ok);

    const auto packets = blockPackets(env.unit());
    ASSERT_EQ(packets.size(), link::block_count(c.size));
    // Numbers count up from the kind's first block; only the last packet
    // is shorter or carries the whole-file sum.
    for (std::size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(numberOf(packets[i]), c.kind->first_block + i);
      if (i + 1 < packets.size()) {
        EXPECT_EQ(packets[i].size(), 271u);
      }
    }
    const std::size_t lastData = c.size - (packets.size() - 1) * 256;
    EXPECT_EQ(packets.back().size(), 17 + lastData);
    // Every block's acknowledgement was read, and nothing else came.
    EXPECT_EQ(out.acked_block, numberOf(packets.back()));
    EXPECT_EQ(r.otherReplies, 0);
    EXPECT_EQ(r.bar.front(), 0);
    EXPECT_EQ(r.bar.back(), 100);
    // Only the system upload pumps, once before each block.
    EXPECT_EQ(r.pumps, c.kind == &kSystemUpload ? static_cast<int>(packets.size()) : 1);
    if (c.size == 380000) {
      EXPECT_EQ(numberOf(packets.back()), 1997);
      EXPECT_EQ(lastData, 96u);
    }
    if (c.size == 1000) {
      EXPECT_EQ(r.bar, (std::vector<int>{0, 25, 51, 76, 100}));
    }
  }
}

TEST(Uploader, EmptyFileIsAnnouncedWithNoBlock) {
  UnitOnLoopback env(own().at(2), own().at(102), 300);
  Recorder r;
  const auto out = net::upload_file(env.client(), env.target(), kWebUpload, env.writeFile("empty.wsf", {}), r.hooks());
  EXPECT_EQ(out.result, UploadResult::Succeeded);
  const auto ann = announcements(env.unit());
  ASSERT_EQ(ann.size(), 1u);
  EXPECT_EQ(ann[0], link::build_announcement(0));
  EXPECT_TRUE(blockPackets(env.unit()).empty());
  EXPECT_EQ(r.bar, (std::vector<int>{0, 100}));
}

TEST(Uploader, FilesThatCannotBeSentSendNothingAndSayWhy) {
  UnitOnLoopback env(own().at(3), own().at(103), 300);
  const QString tooBigSystem = env.writeFile("big.bin", filePattern(135000));
  const QString tooBigWeb = env.writeFile("big.wsf", filePattern(380001));
  const QString folder = env.pathOf("");
  const struct {
    const link::UploadKind* kind;
    QString path;
    std::vector<std::string> says;
  } cases[] = {
      {&kSystemUpload, env.pathOf("missing.bin"), {"missing.bin", "does not exist"}},
      {&kSystemUpload, QString(), {"does not exist"}},
      {&kSystemUpload, tooBigSystem, {"big.bin", "135000 bytes", "under 135000"}},
      {&kWebUpload, tooBigWeb, {"big.wsf", "380001 bytes", "at most 380000"}},
      {&kWebUpload, folder, {"folder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    Recorder r;
    const auto out = net::upload_file(env.client(), env.target(), *c.kind, c.path, r.hooks());
    EXPECT_EQ(out.result, UploadResult::BadFile);
    for (const std::string& s : c.says) EXPECT_NE(out.message().find(s), std::string::npos) << out.message();
    EXPECT_EQ(out.message().find("success"), std::string::npos);
    EXPECT_TRUE(r.bar.empty());  // the bar never jumps to 100
  }
  EXPECT_TRUE(env.unit().received().empty());
}

TEST(Uploader, ThreeWrongAcknowledgementsAreSurvivedAndRepeatsKeepTheChecksum) {
  sim::Faults faults;
  faults.wrong_ack_at = {2, 5, 9};  // with acknowledged blocks between them
  UnitOnLoopback env(own().at(4), own().at(104), 1000, faults);
  const Bytes file = filePattern(10 * 256 + 77, 9);
  Recorder r;
  const auto out = net::upload_file(env.client(), env.target(), kSystemUpload, env.writeFile("s.bin", file), r.hooks());

  EXPECT_EQ(out.result, UploadResult::Succeeded);
  EXPECT_EQ(out.retry_count, 3);
  const auto packets = blockPackets(env.unit());
  ASSERT_EQ(packets.size(), 11u + 3u);
  // Packets 2, 5 and 9 (1-based) were answered wrongly: each goes out again
  // unchanged, number and bytes.
  for (std::size_t wrong : {2u, 5u, 9u}) EXPECT_EQ(packets[wrong - 1], packets[wrong]) << wrong;
  const auto files = env.unit().files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].bytes == file);
  EXPECT_TRUE(files[0].whole_sum_ok) << files[0].whole_sum_received;
  // The bar moved once per acknowledged block and never for a repeat.
  std::vector<int> expected{0};
  for (std::size_t k = 1; k < 11; ++k) expected.push_back(net::upload_progress(file.size(), k));
  expected.push_back(100);
  EXPECT_EQ(r.bar, expected);
}

TEST(Uploader, TheFourthWrongAcknowledgementEndsTheUpload) {
  sim::Faults faults;
  faults.wrong_ack_at = {1, 3, 4, 7};
  UnitOnLoopback env(own().at(5), own().at(105), 1000, faults);
  Recorder r;
  const auto out = net::upload_file(env.client(), env.target(), kWebUpload,
                                    env.writeFile("w.wsf", filePattern(20 * 256)), r.hooks());
  EXPECT_EQ(out.result, UploadResult::ChecksumError);
  EXPECT_EQ(out.message(), "Abort! Retried 3 times, but Checksum Error.");
  EXPECT_EQ(out.retry_count, 4);
  EXPECT_EQ(blockPackets(env.unit()).size(), 7u);  // nothing after the fourth miss
  EXPECT_TRUE(env.unit().files().empty());
  EXPECT_EQ(r.bar.back(), 100);
}

TEST(Uploader, ReplyToTheLastBlockIsNotCompared) {
  sim::Faults faults;
  faults.wrong_ack_at = {1};  // a one-block file: its only block is the last
  UnitOnLoopback env(own().at(6), own().at(106), 1000, faults);
  const auto out =
      net::upload_file(env.client(), env.target(), kWebUpload, env.writeFile("one.wsf", filePattern(256)), {});
  EXPECT_EQ(out.result, UploadResult::Succeeded);
  EXPECT_EQ(out.retry_count, 0);
  EXPECT_EQ(blockPackets(env.unit()).size(), 1u);
}

TEST(Uploader, SilentUnitAfterTheAnnouncementAbortsAfterOneBlock) {
  sim::Faults faults;
  faults.silent_after_announce = true;
  UnitOnLoopback env(own().at(7), own().at(107), 150, faults);
  Recorder r;
  net::UploadOptions options;
  options.acked_before = 4242;
  const auto out = net::upload_file(env.client(), env.target(), kSystemUpload,
                                    env.writeFile("s.bin", filePattern(5000)), r.hooks(), options);
  EXPECT_EQ(out.result, UploadResult::NoResponse);
  EXPECT_EQ(out.message(), "Abort! No response from Client.");
  EXPECT_EQ(announcements(env.unit()).size(), 1u);
  EXPECT_EQ(blockPackets(env.unit()).size(), 1u);
  EXPECT_EQ(out.acked_block, 4242);  // the announcement's answer is not read
  EXPECT_EQ(r.otherReplies, 0);
  EXPECT_EQ(r.bar, (std::vector<int>{0, 100}));
}

TEST(Uploader, UnansweredAnnouncementIsNoFailure) {
  sim::Faults faults;
  faults.ignore_codes = {'N'};  // the announcement's second byte
  UnitOnLoopback env(own().at(8), own().at(108), 150, faults);
  const Bytes file = filePattern(600);
  const auto out = net::upload_bytes(env.client(), env.target(), kWebUpload, file, {});
  EXPECT_EQ(out.result, UploadResult::Succeeded);
  ASSERT_EQ(env.unit().files().size(), 1u);
  EXPECT_TRUE(env.unit().files()[0].bytes == file);
}

TEST(Uploader, SocketErrorIsReportedWithItsTextNotAsSuccess) {
  UnitOnLoopback env(own().at(9), own().at(109), 150);
  env.client().set_broadcast_enabled(false);
  Recorder r;
  // A limited broadcast without permission is refused before it leaves.
  const auto out =
      net::upload_bytes(env.client(), QStringLiteral("255.255.255.255"), kWebUpload, filePattern(10), r.hooks());
  EXPECT_EQ(out.result, UploadResult::SocketError);
  EXPECT_EQ(out.message(), "Permission denied");
  EXPECT_NE(r.bar.back(), 100);
}

TEST(PrecisePause, PauseLastsAtLeastItsTime) {
  // Correctness only (never shorter); how little longer is the benchmark's
  // business. Alone the pause ends in a busy wait, beside other uploads in a
  // sleep: both ways it never ends early.
  for (const int uploads : {1, 3}) {
    std::vector<std::unique_ptr<net::SharedPacing>> running;
    for (int u = 0; u < uploads; ++u) running.push_back(std::make_unique<net::SharedPacing>());
    EXPECT_EQ(net::pacing_alone(), uploads == 1);
    for (int i = 0; i < 20; ++i) {
      const auto start = std::chrono::steady_clock::now();
      net::pause_at_least(std::chrono::milliseconds(1));
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1)) << uploads << " uploads";
    }
  }
}

// Uploads from several threads at once, as the command-line tool runs them,
// to units that one thread serves: each unit holds its file, and
// every block reached it at least 1 ms after the one before, so the pauses
// that sleep instead of spinning still last their time.
TEST(Uploader, UploadsAtOnceEachDeliverTheirFileAndKeepThePause) {
  constexpr int kUnits = 4;
  sim::SimConfig first;
  const tests::Block net = tests::fresh_block();
  first.address = net.at(1);
  first.port = link::kUnitPort;
  std::vector<sim::SimConfig> configs;
  tests::SimUnits units;
  const auto group = units.start_many(kUnits, first, [&](int, sim::SimConfig& c) {
    c.settings.mac = first.settings.mac;  // all with one MAC and seed
    c.faults.seed = first.faults.seed;
    configs.push_back(c);
  });
  std::vector<Bytes> files;
  for (int i = 0; i < kUnits; ++i) files.push_back(filePattern(64 * 256 - 10 * i, 7 + i));
  std::vector<net::UploadOutcome> outcomes(kUnits);
  std::vector<std::thread> senders;
  for (int i = 0; i < kUnits; ++i) {
    senders.emplace_back([&, i] {
      net::UdpClient client;
      client.set_local_address(QHostAddress(net.text(101 + i)));
      client.set_receive_timeout(1000);
      outcomes[i] = net::upload_bytes(client, QString::fromStdString(configs[i].address), kWebUpload, files[i], {});
    });
  }
  for (auto& t : senders) t.join();
  for (int i = 0; i < kUnits; ++i) {
    EXPECT_EQ(outcomes[i].result, UploadResult::Succeeded) << i;
    const auto kept = group[i]->files();
    ASSERT_EQ(kept.size(), 1u) << i;
    EXPECT_TRUE(kept[0].bytes == files[i]) << i;
    const auto arrivals = blockArrivals(*group[i]);
    ASSERT_EQ(arrivals.size(), 64u) << i;
    for (std::size_t k = 1; k < arrivals.size(); ++k)
      EXPECT_GE(arrivals[k] - arrivals[k - 1], std::chrono::milliseconds(1)) << "unit " << i << " block " << k;
  }
}
