// A duplicated acknowledgement that is still waiting on the socket when the
// next block goes out must not be taken as that block's answer: for the
// last block it would report a file as sent that the unit never finished.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <atomic>
#include <thread>

#include "link/core/codes.h"
#include "link/core/upload_kind.h"
#include "link/net/uploader.h"

using namespace veltra;

namespace {

// A unit that answers the announcement, acknowledges the first block twice
// (a duplicated datagram) and never hears the last block (a lost one).
class DoubleAckUnit {
 public:
  explicit DoubleAckUnit(const char* address) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(link::UNIT_PORT);
    inet_pton(AF_INET, address, &sa.sin_addr);
    timeval tick{0, 20000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    thread_ = std::thread([this] { serve(); });
  }
  ~DoubleAckUnit() {
    running_ = false;
    thread_.join();
    ::close(fd_);
  }
  bool bound() const { return bound_; }
  int blocksHeard() const { return blocks_; }

 private:
  void serve() {
    while (running_) {
      std::uint8_t buffer[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 13) continue;
      const auto reply = [&](std::uint16_t block, int copies) {
        const std::uint8_t ack[5] = {0x7B, 0xFF, 0x7D, static_cast<std::uint8_t>(block >> 8),
                                     static_cast<std::uint8_t>(block)};
        for (int i = 0; i < copies; ++i) ::sendto(fd_, ack, sizeof ack, 0, reinterpret_cast<sockaddr*>(&from), len);
      };
      if (buffer[1] == 'N') {
        reply(0xFFFF, 1);  // the announcement
        continue;
      }
      if (++blocks_ == 1) reply(static_cast<std::uint16_t>(buffer[11] << 8 | buffer[12]), 2);
      // Later blocks are lost on the way: no answer.
    }
  }

  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> running_{true};
  std::atomic<int> blocks_{0};
  std::thread thread_;
};

TEST(StaleAcknowledgement, ADuplicateOfTheFirstAckIsNotTheLastBlocksAnswer) {
  DoubleAckUnit unit("127.0.70.200");
  ASSERT_TRUE(unit.bound());
  net::UdpClient client;
  client.setLocalAddress(QHostAddress(QStringLiteral("127.0.70.201")));
  client.setReceiveTimeout(300);
  link::Bytes file(257, 0x41);
  const net::UploadOutcome outcome =
      net::upload_bytes(client, QStringLiteral("127.0.70.200"), link::SYSTEM_UPLOAD, file, {});
  EXPECT_GE(unit.blocksHeard(), 2);  // the last block went out
  EXPECT_EQ(outcome.result, net::UploadResult::NoResponse) << outcome.message();
}

}  // namespace
