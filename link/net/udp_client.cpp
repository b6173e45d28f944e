#include "link/net/udp_client.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

#include "link/net/socket_option.h"

namespace veltra::net {

UdpClient::UdpClient() = default;
UdpClient::~UdpClient() = default;

bool UdpClient::isActive() const { return socket_ != nullptr; }

quint16 UdpClient::localPort() const { return socket_ ? socket_->localPort() : 0; }

void UdpClient::notify(const QString& text) {
  if (status_) status_(text);
}

void UdpClient::ensureSocket() {
  if (socket_) return;
  auto socket = std::make_unique<QUdpSocket>();
  // Units are reached directly. Left at the default, every bind would run the
  // system proxy lookup, which costs time on each socket and is not safe from
  // many worker threads at once.
  socket->setProxy(QNetworkProxy::NoProxy);
  if (!socket->bind(localAddress_, 0)) throw SocketError(socket->errorString().toStdString());
  socket->setReadBufferSize(0);
  socket_ = std::move(socket);
  applyBroadcast();
  notify(QStringLiteral("Socket bound to local port %1").arg(socket_->localPort()));
}

void UdpClient::applyBroadcast() {
  if (!socket_) return;
  // Qt enables SO_BROADCAST on every UDP socket; the permission must really be
  // off when the client says so. A socket that kept it is not kept.
  const std::string error = set_broadcast_permission(socket_->socketDescriptor(), broadcast_);
  if (error.empty() || broadcast_) return;
  socket_->close();
  socket_.reset();
  throw SocketError("Cannot switch broadcasting off: " + error);
}

void UdpClient::open() { ensureSocket(); }

void UdpClient::close() {
  if (!socket_) return;
  socket_->close();
  socket_.reset();
  notify(QStringLiteral("Socket closed"));
}

void UdpClient::setBroadcastEnabled(bool enabled) {
  broadcast_ = enabled;
  applyBroadcast();
}

void UdpClient::send(const QString& host, quint16 port, const QByteArray& bytes) {
  QHostAddress address(host);
  if (address.isNull()) {
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress& a : info.addresses()) {
      if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        address = a;
        break;
      }
    }
    if (address.isNull()) throw SocketError("Host not found: " + host.toStdString());
  }
  if (address.protocol() != QAbstractSocket::IPv4Protocol)
    throw SocketError("Not an IPv4 address: " + host.toStdString());
  // The kernel refuses a broadcast without permission; refusing it here as well
  // keeps the limited broadcast off the wire whatever the socket options say.
  if (!broadcast_ && address == QHostAddress::Broadcast) throw SocketError("Permission denied");
  ensureSocket();
  const qint64 sent = socket_->writeDatagram(bytes, address, port);
  if (sent != bytes.size()) throw SocketError(socket_->errorString().toStdString());
}

std::optional<Datagram> UdpClient::receiveOne(int timeoutMs) {
  ensureSocket();
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (socket_->hasPendingDatagrams()) {
      QNetworkDatagram d = socket_->receiveDatagram(kReceiveBufferSize);
      // A datagram with no payload is still valid; an invalid one is an error.
      if (!d.isValid()) throw SocketError(socket_->errorString().toStdString());
      return Datagram{d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort())};
    }
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return std::nullopt;
    socket_->waitForReadyRead(static_cast<int>(left));
  }
}

}  // namespace veltra::net
