#pragma once
// The one UDP client through which all traffic with the units passes.
//
// A plain object rather than a QObject with signals: its operations block and
// may be used from any one thread at a time, so worker threads of the
// command-line tool can each own one. The socket is created lazily in the
// thread that first needs it.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QUdpSocket;

namespace veltra::net {

// A failure reported by the socket layer; what() is the text shown to the user.
class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Datagram {
  QByteArray bytes;
  QHostAddress sender;
  quint16 senderPort = 0;
};

class UdpClient {
 public:
  static constexpr int kDefaultReceiveTimeoutMs = 1000;
  static constexpr qint64 kReceiveBufferSize = 8192;

  UdpClient();
  ~UdpClient();
  UdpClient(const UdpClient&) = delete;
  UdpClient& operator=(const UdpClient&) = delete;

  // Open creates and binds a socket if there is none; close drops it together
  // with every datagram still queued on it.
  void open();
  void close();
  bool isActive() const;
  void setActive(bool active) { active ? open() : close(); }

  // Applies to the current socket and to every socket created later. When
  // the system will not withdraw the permission, the socket is dropped and
  // SocketError thrown (here, or where a socket is created).
  void setBroadcastEnabled(bool enabled);
  bool broadcastEnabled() const { return broadcast_; }

  // Sends one datagram, creating the socket first if there is none. The host is
  // dotted text or a name; a name is resolved (blocking).
  void send(const QString& host, quint16 port, const QByteArray& bytes);

  // Waits at most timeoutMs for one datagram on the current socket (creating
  // one if there is none). Returns nothing when the time ran out.
  std::optional<Datagram> receiveOne(int timeoutMs);

  int receiveTimeout() const { return receiveTimeoutMs_; }
  void setReceiveTimeout(int ms) { receiveTimeoutMs_ = ms; }

  // The local port of the current socket, 0 when there is none.
  quint16 localPort() const;

  // Status texts, e.g. for the client log.
  void setStatusHandler(std::function<void(const QString&)> handler) { status_ = std::move(handler); }

  // Binds new sockets to this local address instead of any address (tests
  // give each client its own loopback address).
  void setLocalAddress(const QHostAddress& address) { localAddress_ = address; }

 private:
  void ensureSocket();
  void applyBroadcast();
  void notify(const QString& text);

  std::unique_ptr<QUdpSocket> socket_;
  bool broadcast_ = true;
  int receiveTimeoutMs_ = kDefaultReceiveTimeoutMs;
  QHostAddress localAddress_{QHostAddress::AnyIPv4};
  std::function<void(const QString&)> status_;
};

}  // namespace veltra::net
