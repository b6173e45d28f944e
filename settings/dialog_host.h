#pragma once
// What the settings dialog needs of the window that owns the one UDP client:
// the client itself, the request channel and the reply decoder. The main
// window is the dialog's host.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "link/net/udp_client.h"

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  virtual veltra::net::UdpClient& client() = 0;
  // Sends one bare request to the unit at address and hands the reply, if
  // any, to the decoder.
  virtual void sendRequest(const QByteArray& payload, std::uint8_t code, quint16 port, const QString& address) = 0;
  // Routes one reply: into the dialog while it is visible, else into the
  // unit list and the client log.
  virtual void decodeReply(const QByteArray& reply, const QString& senderPort, const QString& senderAddress) = 0;
};
