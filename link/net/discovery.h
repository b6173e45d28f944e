#pragma once
// Finding every unit that answers a presence query within one wait, not just
// the first, over a UdpClient the caller owns.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "link/net/udp_client.h"

namespace veltra::net {

// Where a directed broadcast leaves: one IPv4 network of one adapter.
struct BroadcastTarget {
  QString interfaceName;
  QHostAddress local;      // the adapter's own address in that network
  QHostAddress broadcast;  // the network's directed broadcast address
  int prefixLength = 0;
};

// The IPv4 networks of every adapter that is up, running and can broadcast
// (name "all"), or of the one adapter with that name. Loopback adapters have
// no broadcast and are never listed.
std::vector<BroadcastTarget> broadcast_targets(const QString& interfaceName);

// The adapter whose IPv4 network holds this address, or empty when none does
// (a unit reached through a router).
QString interface_for(const QHostAddress& address);

struct Responder {
  QHostAddress address;
  quint16 port = 0;
  QByteArray payload;  // every byte after the three header bytes
  QString interfaceName;
};

// Sends UNIT_QUERY to every destination on UNIT_PORT, then gathers the answers
// until waitMs after the last send. Each unit is listed once, by its address,
// in the order its first answer came; datagrams that are not answers to the
// query are ignored. With keepGoing, the wait ends early when it turns false.
std::vector<Responder> discover_units(UdpClient& client, const std::vector<QHostAddress>& destinations, int waitMs,
                                      const std::function<bool()>& keepGoing = {});

}  // namespace veltra::net
