#pragma once
// What finding units needs of the machine's adapters, and a unit that
// answered the presence query (the sweep itself is fleet/sweep.h).
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <vector>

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

}  // namespace veltra::net
