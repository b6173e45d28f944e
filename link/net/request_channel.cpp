/*
 * Converts between link::Bytes and QByteArray and runs the bare request/reply exchange.
 * send_request frames the request, hands it to UdpClient::send, then receive_reply polls
 * receive_one against a single deadline, dropping datagrams from other IPv4 senders.
 */
#include "link/net/request_channel.h"

#include <QElapsedTimer>

#include "link/core/requests.h"

namespace veltra::net {

QByteArray to_qbytes(const link::Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

link::Bytes to_bytes(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  return link::Bytes(p, p + bytes.size());
}

std::optional<Datagram> receive_reply(UdpClient& client, int timeout_ms, const std::optional<QHostAddress>& expected) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // The deadline is fixed at entry, so each dropped datagram shortens the next wait. For
    // example, with a 1000 ms timeout and a stray datagram at 300 ms, receive_one gets 700 ms.
    const qint64 left = timeout_ms - clock.elapsed();
    if (left <= 0) return std::nullopt;
    std::optional<Datagram> d = client.receive_one(static_cast<int>(left));
    if (!d) return std::nullopt;
    if (expected && d->sender.toIPv4Address() != expected->toIPv4Address()) continue;
    if (d->bytes.isEmpty()) return std::nullopt;
    return d;
  }
}

std::optional<Datagram> send_request(UdpClient& client, const link::Bytes& payload, std::uint8_t code, quint16 port,
                                     const QString& destination, bool send) {
  if (send) client.send(destination, port, to_qbytes(link::build_request(code, payload)));
  return receive_reply(client, client.receive_timeout(), QHostAddress(destination));
}

}  // namespace veltra::net
