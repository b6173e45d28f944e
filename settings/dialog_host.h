#pragma once
// What the settings dialog needs of the window that owns the one UDP client:
// the client itself and the request channel, whose replies the window's
// decoder routes back into the dialog. The main window is the dialog's host.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "link/net/udp_client.h"

namespace veltra::settings {

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  virtual veltra::net::UdpClient& client() = 0;
  // Sends one bare request to the unit at address and hands the reply, if
  // any, to the decoder.
  virtual void sendRequest(const QByteArray& payload, std::uint8_t code, quint16 port, const QString& address) = 0;
};

}  // namespace veltra::settings
