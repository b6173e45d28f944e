#include "link/net/udp_client.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QUdpSocket>

#include "link/net/datagram_read.h"
#include "link/net/socket_option.h"

namespace veltra::net {

UdpClient::UdpClient() = default;
UdpClient::~UdpClient() = default;

bool UdpClient::is_active() const { return socket_ != nullptr; }

void UdpClient::notify(const QString& text) {
  if (status_) status_(text);
}

void UdpClient::ensure_socket() {
  if (socket_) return;
  auto socket = std::make_unique<QUdpSocket>();
  // Units are reached directly. Left at the default, every bind would run the
  // system proxy lookup, which costs time on each socket and is not safe from
  // many worker threads at once.
  socket->setProxy(QNetworkProxy::NoProxy);
  if (!socket->bind(local_address_, 0)) throw SocketError(socket->errorString().toStdString());
  socket->setReadBufferSize(0);
  socket_ = std::move(socket);
  apply_broadcast();
  notify(QStringLiteral("Socket bound to local port %1").arg(socket_->localPort()));
}

void UdpClient::apply_broadcast() {
  if (!socket_) return;
  // Qt enables SO_BROADCAST on every UDP socket; the permission must really be
  // off when the client says so. A socket that kept it is not kept.
  const Result<void> permission = set_broadcast_permission(socket_->socketDescriptor(), broadcast_);
  if (permission || broadcast_) return;
  socket_->close();
  socket_.reset();
  throw SocketError("Cannot switch broadcasting off: " + permission.error());
}

void UdpClient::open() { ensure_socket(); }

void UdpClient::close() {
  if (!socket_) return;
  socket_->close();
  socket_.reset();
  notify(QStringLiteral("Socket closed"));
}

void UdpClient::set_broadcast_enabled(bool enabled) {
  broadcast_ = enabled;
  apply_broadcast();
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
  ensure_socket();
  const qint64 sent = socket_->writeDatagram(bytes, address, port);
  if (sent != bytes.size()) throw SocketError(socket_->errorString().toStdString());
}

std::optional<Datagram> UdpClient::receive_one(int timeout_ms) {
  ensure_socket();
  QElapsedTimer clock;
  clock.start();
  buffer_.resize(kReceiveBufferSize);
  for (;;) {
    // Read straight from the descriptor first: one system call per look.
    const Result<std::optional<TakenDatagram>> taken = take_datagram(socket_->socketDescriptor(), buffer_);
    if (!taken) throw SocketError(taken.error());
    if (*taken) {
      // A datagram with no payload is still a datagram.
      const TakenDatagram& d = **taken;
      return Datagram{QByteArray(buffer_.data(), d.size), d.sender, d.sender_port};
    }
    const qint64 left = timeout_ms - clock.elapsed();
    if (left <= 0) return std::nullopt;
    socket_->waitForReadyRead(static_cast<int>(left));
  }
}

}  // namespace veltra::net
