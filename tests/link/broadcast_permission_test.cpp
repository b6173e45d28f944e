// A socket whose broadcast permission cannot be withdrawn is reported as a
// socket error, and no socket is kept with the permission still granted.
// The system call is replaced here by one that refuses the withdrawal (this
// definition takes the place of the platform's in the static library).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "link/net/socket_option.h"
#include "link/net/udp_client.h"
#include "tests/support/loopback.h"

namespace veltra::net {

Result<void> set_broadcast_permission(qintptr, bool enabled) {
  if (enabled) return {};
  return fail("Operation not permitted");
}

}  // namespace veltra::net

namespace {

using veltra::net::SocketError;
using veltra::net::UdpClient;

TEST(BroadcastPermission, AWithdrawalThatFailsIsASocketError) {
  const veltra::tests::Block net = veltra::tests::fresh_block();
  UdpClient client;
  client.set_local_address(QHostAddress(net.text(1)));
  client.set_broadcast_enabled(false);
  try {
    client.open();
    ADD_FAILURE() << "a socket was opened with broadcasting still permitted";
  } catch (const SocketError& e) {
    EXPECT_NE(std::string(e.what()).find("Operation not permitted"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(client.is_active());
  EXPECT_THROW(client.send(net.text(2), 33334, QByteArray("x")), SocketError);
  EXPECT_FALSE(client.is_active());

  // Permitted, the socket opens; withdrawing the permission then fails and
  // drops it.
  client.set_broadcast_enabled(true);
  EXPECT_NO_THROW(client.open());
  EXPECT_TRUE(client.is_active());
  EXPECT_THROW(client.set_broadcast_enabled(false), SocketError);
  EXPECT_FALSE(client.is_active());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
