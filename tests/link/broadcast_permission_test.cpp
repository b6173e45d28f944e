// A socket whose broadcast permission cannot be withdrawn is reported as a
// socket error, and no socket is kept with the permission still granted.
// The system call is replaced here by one that refuses the withdrawal (this
// definition takes the place of the platform's in the static library).
// Client on 127.0.124.1.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "link/net/socket_option.h"
#include "link/net/udp_client.h"

namespace veltra::net {

std::string set_broadcast_permission(qintptr, bool enabled) {
  return enabled ? std::string() : std::string("Operation not permitted");
}

}  // namespace veltra::net

namespace {

using veltra::net::SocketError;
using veltra::net::UdpClient;

TEST(BroadcastPermission, AWithdrawalThatFailsIsASocketError) {
  UdpClient client;
  client.setLocalAddress(QHostAddress(QStringLiteral("127.0.124.1")));
  client.setBroadcastEnabled(false);
  try {
    client.open();
    ADD_FAILURE() << "a socket was opened with broadcasting still permitted";
  } catch (const SocketError& e) {
    EXPECT_NE(std::string(e.what()).find("Operation not permitted"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(client.isActive());
  EXPECT_THROW(client.send(QStringLiteral("127.0.124.2"), 33334, QByteArray("x")), SocketError);
  EXPECT_FALSE(client.isActive());

  // Permitted, the socket opens; withdrawing the permission then fails and
  // drops it.
  client.setBroadcastEnabled(true);
  EXPECT_NO_THROW(client.open());
  EXPECT_TRUE(client.isActive());
  EXPECT_THROW(client.setBroadcastEnabled(false), SocketError);
  EXPECT_FALSE(client.isActive());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
