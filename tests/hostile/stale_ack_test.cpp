// A duplicated acknowledgement that is still waiting on the socket when the
// next block goes out must not be taken as that block's answer: for the
// last block it would report a file as sent that the unit never finished.
// Nor may an answer to an earlier exchange pass for the announcement's: the
// first block would go while the announcement is still on its way, and a
// copy of the announcement that reaches the unit after it makes the unit
// start over without that block, though every block is acknowledged.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <atomic>
#include <chrono>
#include <thread>
#include <variant>
#include <vector>

#include "link/core/codes.h"
#include "link/core/upload_kind.h"
#include "link/net/uploader.h"
#include "tests/hostile/scripted_unit.h"
#include "tests/support/loopback.h"
#include "tests/support/wait.h"

using namespace veltra;

namespace {

// A unit that answers the announcement, acknowledges the first block twice
// (a duplicated datagram) and never hears the last block (a lost one).
class DoubleAckUnit {
 public:
  explicit DoubleAckUnit(const std::string& address)
      : unit_(address, [this](std::span<const std::uint8_t> d, const ScriptedUnit::Answer& answer) {
          if (d.size() < 13) return;
          const auto ack = [&](std::uint16_t block, int copies) {
            const std::uint8_t bytes[5] = {0x7B, 0xFF, 0x7D, static_cast<std::uint8_t>(block >> 8),
                                           static_cast<std::uint8_t>(block)};
            for (int i = 0; i < copies; ++i) answer(bytes);
          };
          if (d[1] == 'N') {
            ack(0xFFFF, 1);  // the announcement
            return;
          }
          if (++blocks_ == 1) ack(static_cast<std::uint16_t>(d[11] << 8 | d[12]), 2);
          // Later blocks are lost on the way: no answer.
        }) {}
  bool bound() const { return unit_.bound(); }
  int blocksHeard() const { return blocks_; }

 private:
  std::atomic<int> blocks_{0};
  ScriptedUnit unit_;  // last: its thread uses blocks_
};

TEST(StaleAcknowledgement, ADuplicateOfTheFirstAckIsNotTheLastBlocksAnswer) {
  const tests::Block net = tests::fresh_block();
  DoubleAckUnit unit(net.at(1));
  ASSERT_TRUE(unit.bound());
  net::UdpClient client;
  client.set_local_address(QHostAddress(net.text(2)));
  client.set_receive_timeout(300);
  link::Bytes file(257, 0x41);
  const net::UploadOutcome outcome = net::upload_bytes(client, net.text(1), link::kSystemUpload, file, {});
  EXPECT_GE(unit.blocksHeard(), 2);  // the last block went out
  EXPECT_EQ(outcome.result, net::UploadResult::NoResponse) << outcome.message();
}

// Answers a read request with an earlier exchange's answer and leaves the
// first copy of the announcement unanswered (or answers it with that earlier
// answer alone), so an upload that waits for the announcement's own answer
// sends it again before any block, and one that takes the earlier answer for
// it sends a block instead.
class SlowAnnouncementUnit {
 public:
  SlowAnnouncementUnit(const std::string& address, link::Bytes earlier, bool withAnnouncement)
      : earlier_(std::move(earlier)),
        unit_(address, [this, withAnnouncement](std::span<const std::uint8_t> d, const ScriptedUnit::Answer& answer) {
          if (d.size() == 3) {  // the read request of the earlier exchange
            answer(earlier_);
            readAnswered_ = true;
          } else if (d.size() > 1 && d[1] == 'N') {
            if (++announcements_ > 1) {
              answer(std::vector<std::uint8_t>{0x7B, 0xFF, 0x7D, 0xFF, 0xFF});
            } else if (withAnnouncement) {
              answer(earlier_);
            }
          } else if (d.size() > 12) {
            if (announcementsBeforeBlocks_ < 0) announcementsBeforeBlocks_ = announcements_.load();
            answer(std::vector<std::uint8_t>{0x7B, 0xFF, 0x7D, d[11], d[12]});
          }
        }) {}
  bool bound() const { return unit_.bound(); }
  bool readAnswered() const { return readAnswered_; }
  int announcementsBeforeBlocks() const { return announcementsBeforeBlocks_; }

 private:
  link::Bytes earlier_;
  std::atomic<bool> readAnswered_{false};
  std::atomic<int> announcements_{0};
  std::atomic<int> announcementsBeforeBlocks_{-1};
  ScriptedUnit unit_;  // last: its thread uses the members above
};

TEST(StaleAcknowledgement, AnEarlierExchangesAnswerIsNotTheAnnouncementsAnswer) {
  const link::Bytes mailName{0x7B, 0x14, 0x7D, 'u', '@', 'x', 0x00};
  struct Case {
    const char* what;
    link::Bytes earlier;
    bool withAnnouncement;  // arrives while the announcement waits; else waits on the socket before the upload
    std::size_t passedOn;   // answers that reach the caller's hook
  };
  const Case cases[] = {
      {"a late answer to the load, while the announcement waits", mailName, true, 1},
      {"a late answer to the load, waiting before the upload", mailName, false, 1},
      {"a copy of the upload before's last acknowledgement, waiting", {0x7B, 0xFF, 0x7D, 0x02, 0x14}, false, 0},
  };
  const tests::Block net = tests::fresh_block();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(i);
    const QString unitAddress = net.text(1 + n);
    SlowAnnouncementUnit unit(net.at(1 + n), c.earlier, c.withAnnouncement);
    ASSERT_TRUE(unit.bound());
    net::UdpClient client;
    client.set_local_address(QHostAddress(net.text(101 + n)));
    client.set_receive_timeout(100);
    if (!c.withAnnouncement) {
      client.send(unitAddress, link::kUnitPort, QByteArray("\x7B\x78\x7D", 3));
      // Loopback hands a datagram over within the send, so once the unit
      // has answered, the answer waits on the client's socket.
      ASSERT_TRUE(tests::wait_until([&] { return unit.readAnswered(); }));
    }
    std::vector<link::DecodedReply> others;
    net::UploadHooks hooks;
    hooks.other_reply = [&](const link::DecodedReply& r) { others.push_back(r); };
    const link::Bytes file(257, 0x41);
    net::UploadOptions options;
    options.resends = 1;  // silence after the first announcement sends it again
    const net::UploadOutcome outcome = net::upload_bytes(client, unitAddress, link::kWebUpload, file, hooks, options);
    EXPECT_EQ(outcome.result, net::UploadResult::Succeeded) << outcome.message();
    EXPECT_EQ(unit.announcementsBeforeBlocks(), 2);
    EXPECT_EQ(others.size(), c.passedOn);
    if (c.passedOn && !others.empty()) {
      EXPECT_TRUE(std::holds_alternative<link::TextReply>(others[0]));
    }
  }
}

}  // namespace
