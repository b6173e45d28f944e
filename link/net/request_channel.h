#pragma once
// Waiting for replies and the bare request/reply exchange. One exchange is
// outstanding per client at a time; callers on different threads use
// different clients.
#include <QHostAddress>
#include <QString>
#include <optional>

#include "link/core/bytes.h"
#include "link/net/udp_client.h"

namespace veltra::net {

// Waits up to timeout_ms for one reply. With an expected sender, datagrams from
// any other IPv4 address are dropped and the wait goes on for the time left.
// A datagram of length 0 ends the wait with no reply.
std::optional<Datagram> receive_reply(UdpClient& client, int timeout_ms, const std::optional<QHostAddress>& expected);

// Sends "{", code, "}" + payload to destination:port (unless send is false) and
// waits the client's receive timeout for the destination's reply. The client is
// neither closed nor reopened.
std::optional<Datagram> send_request(UdpClient& client, const link::Bytes& payload, std::uint8_t code, quint16 port,
                                     const QString& destination, bool send = true);

QByteArray to_qbytes(const link::Bytes& bytes);
link::Bytes to_bytes(const QByteArray& bytes);

}  // namespace veltra::net
