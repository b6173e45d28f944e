#include "link/net/discovery.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <algorithm>
#include <set>

#include "link/core/codes.h"
#include "link/core/reply.h"
#include "link/core/requests.h"
#include "link/net/request_channel.h"

namespace veltra::net {
namespace {

// Short slices, so a stop request ends the wait promptly.
constexpr int kSliceMs = 50;

bool up_and_broadcasting(const QNetworkInterface& i) {
  const auto flags = i.flags();
  return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
         flags.testFlag(QNetworkInterface::CanBroadcast) && !flags.testFlag(QNetworkInterface::IsLoopBack);
}

bool in_network(const QHostAddress& address, const QNetworkAddressEntry& entry) {
  return entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.prefixLength() >= 0 &&
         address.isInSubnet(entry.ip(), entry.prefixLength());
}

}  // namespace

std::vector<BroadcastTarget> broadcast_targets(const QString& interfaceName) {
  std::vector<BroadcastTarget> out;
  const bool all = interfaceName == QLatin1String("all");
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    if (!all && i.name() != interfaceName) continue;
    if (!up_and_broadcasting(i)) continue;
    for (const QNetworkAddressEntry& e : i.addressEntries()) {
      if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.broadcast().isNull()) continue;
      out.push_back({i.name(), e.ip(), e.broadcast(), e.prefixLength()});
    }
  }
  return out;
}

QString interface_for(const QHostAddress& address) {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    for (const QNetworkAddressEntry& e : i.addressEntries())
      if (in_network(address, e)) return i.name();
  }
  return {};
}

std::vector<Responder> discover_units(UdpClient& client, const std::vector<QHostAddress>& destinations, int waitMs,
                                      const std::function<bool()>& keepGoing) {
  std::vector<Responder> found;
  std::set<quint32> seen;
  auto take = [&](const Datagram& d) {
    const link::ReplyView reply(to_bytes(d.bytes));
    if (reply.length() < 3 || reply.code() != link::byte_of(link::Code::UNIT_QUERY)) return;
    if (!seen.insert(d.sender.toIPv4Address()).second) return;
    found.push_back({QHostAddress(d.sender.toIPv4Address()), d.senderPort, d.bytes.mid(3), {}});
  };
  const QByteArray query = to_qbytes(link::build_unit_query());
  for (const QHostAddress& destination : destinations) {
    client.send(destination.toString(), link::UNIT_PORT, query);
    // Take what has already come, so a large fleet's answers never pile up
    // beyond the socket's buffer while the queries still go out.
    while (auto d = client.receiveOne(0)) take(*d);
  }
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (keepGoing && !keepGoing()) break;
    const qint64 left = waitMs - clock.elapsed();
    if (left <= 0) break;
    if (auto d = client.receiveOne(static_cast<int>(std::min<qint64>(left, kSliceMs)))) take(*d);
  }
  for (Responder& r : found) r.interfaceName = interface_for(r.address);
  return found;
}

}  // namespace veltra::net
