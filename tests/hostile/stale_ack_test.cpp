// A duplicated acknowledgement that is still waiting on the socket when the
// next block goes out must not be taken as that block's answer: for the
// last block it would report a file as sent that the unit never finished.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <atomic>

#include "link/core/codes.h"
#include "link/core/upload_kind.h"
#include "link/net/uploader.h"
#include "tests/hostile/scripted_unit.h"

using namespace veltra;

namespace {

// A unit that answers the announcement, acknowledges the first block twice
// (a duplicated datagram) and never hears the last block (a lost one).
class DoubleAckUnit {
 public:
  explicit DoubleAckUnit(const char* address)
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
  DoubleAckUnit unit("127.0.70.200");
  ASSERT_TRUE(unit.bound());
  net::UdpClient client;
  client.set_local_address(QHostAddress(QStringLiteral("127.0.70.201")));
  client.set_receive_timeout(300);
  link::Bytes file(257, 0x41);
  const net::UploadOutcome outcome =
      net::upload_bytes(client, QStringLiteral("127.0.70.200"), link::kSystemUpload, file, {});
  EXPECT_GE(unit.blocksHeard(), 2);  // the last block went out
  EXPECT_EQ(outcome.result, net::UploadResult::NoResponse) << outcome.message();
}

}  // namespace
