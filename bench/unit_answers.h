#pragma once
// Whether a simulated unit answers the presence query yet: a benchmark asks
// before it measures, so that a unit still starting is not counted as slow.
#include <QHostAddress>
#include <QString>

#include "link/core/codes.h"
#include "link/core/requests.h"
#include "link/net/request_channel.h"
#include "link/net/udp_client.h"

namespace bench {

// Up to 50 queries, 100 ms apart; from client_address when one is given.
inline bool answers(const QString& address, const QString& client_address = {}) {
  using namespace veltra;
  net::UdpClient client;
  if (!client_address.isEmpty()) client.set_local_address(QHostAddress(client_address));
  for (int attempt = 0; attempt < 50; ++attempt) {
    client.send(address, link::kUnitPort, net::to_qbytes(link::build_unit_query()));
    if (net::receive_reply(client, 100, QHostAddress(address))) return true;
  }
  return false;
}

}  // namespace bench
