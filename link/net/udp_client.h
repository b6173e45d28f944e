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
#include <vector>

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
  quint16 sender_port = 0;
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
  bool is_active() const;

  // Applies to the current socket and to every socket created later. When
  // the system will not withdraw the permission, the socket is dropped and
  // SocketError thrown (here, or where a socket is created).
  void set_broadcast_enabled(bool enabled);
  bool broadcast_enabled() const { return broadcast_; }

  // Sends one datagram, creating the socket first if there is none. The host is
  // dotted text or a name; a name is resolved (blocking).
  void send(const QString& host, quint16 port, const QByteArray& bytes);

  // Waits at most timeout_ms for one datagram on the current socket (creating
  // one if there is none). Returns nothing when the time ran out.
  std::optional<Datagram> receive_one(int timeout_ms);

  int receive_timeout() const { return receive_timeout_ms_; }
  void set_receive_timeout(int ms) { receive_timeout_ms_ = ms; }

  // Status texts, e.g. for the client log.
  void set_status_handler(std::function<void(const QString&)> handler) { status_ = std::move(handler); }

  // Binds new sockets to this local address instead of any address (tests
  // give each client its own loopback address).
  void set_local_address(const QHostAddress& address) { local_address_ = address; }

 private:
  void ensure_socket();
  void apply_broadcast();
  void notify(const QString& text);

  std::unique_ptr<QUdpSocket> socket_;
  std::vector<char> buffer_;  // what receive_one reads into
  bool broadcast_ = true;
  int receive_timeout_ms_ = kDefaultReceiveTimeoutMs;
  QHostAddress local_address_{QHostAddress::AnyIPv4};
  std::function<void(const QString&)> status_;
};

}  // namespace veltra::net
