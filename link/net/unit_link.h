#pragma once
// What the settings dialog needs of the window that owns the one UDP client:
// the request channel and the reply decoder. The main window implements it.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>

#include "link/net/udp_client.h"

namespace veltra::net {

class UnitLink {
 public:
  virtual ~UnitLink() = default;
  virtual UdpClient& client() = 0;
  // Sends one bare request and hands the reply, if any, to the decoder.
  virtual void SEND_UDP(const QByteArray& payload, std::uint8_t code, quint16 port, const QString& address) = 0;
  virtual std::optional<Datagram> RECEIVE_UDP(int timeoutMs, const std::optional<QHostAddress>& expected) = 0;
  virtual void rx_decode(const QByteArray& reply, const QString& senderPort, const QString& senderAddress) = 0;
};

}  // namespace veltra::net
