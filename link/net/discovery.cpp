/*
 * Lists the IPv4 networks of the machine's adapters as directed broadcast targets, and finds the
 * adapter whose network holds a given address. Both walk Qt's interface list afresh on each call.
 */
#include "link/net/discovery.h"

#include <QNetworkInterface>
#include <algorithm>

namespace veltra::net {
namespace {

bool up_and_broadcasting(const QNetworkInterface& i) {
  const auto flags = i.flags();
  return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
         flags.testFlag(QNetworkInterface::CanBroadcast) && !flags.testFlag(QNetworkInterface::IsLoopBack);
}

// A negative prefix length, which Qt gives when it cannot tell the netmask, never matches.
bool in_network(const QHostAddress& address, const QNetworkAddressEntry& entry) {
  return entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.prefixLength() >= 0 &&
         address.isInSubnet(entry.ip(), entry.prefixLength());
}

}  // namespace

std::vector<BroadcastTarget> broadcast_targets(const QString& interface_name) {
  std::vector<BroadcastTarget> out;
  const bool all = interface_name == QLatin1String("all");
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    if (!all && i.name() != interface_name) continue;
    if (!up_and_broadcasting(i)) continue;
    for (const QNetworkAddressEntry& e : i.addressEntries()) {
      // IPv6 entries and entries without a broadcast address are skipped. An adapter with several
      // IPv4 networks yields one target for each of them.
      if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.broadcast().isNull()) continue;
      out.push_back({i.name(), e.ip(), e.broadcast(), e.prefixLength()});
    }
  }
  return out;
}

// Unlike broadcast_targets, this looks at every adapter whatever its flags, and returns the first
// match in Qt's listing order.
QString interface_for(const QHostAddress& address) {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    for (const QNetworkAddressEntry& e : i.addressEntries())
      if (in_network(address, e)) return i.name();
  }
  return {};
}

}  // namespace veltra::net
