#include <winsock2.h>
#include <ws2tcpip.h>

#include "link/net/datagram_read.h"
#include "link/net/system_error.h"

namespace veltra::net {
namespace {

quint16 port_of(const sockaddr_storage& from) {
  if (from.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(from).sin_port);
  if (from.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(from).sin6_port);
  return 0;
}

}  // namespace

// Qt makes its sockets non-blocking and switches off the port-unreachable
// resets, so a read either finds a datagram or says it would block. A
// datagram longer than the buffer fills it and reads as cut, as Qt reads it.
Result<std::optional<TakenDatagram>> take_datagram(qintptr descriptor, std::span<char> buffer) {
  for (int tries = 0; tries < 64; ++tries) {
    sockaddr_storage from{};
    int length = sizeof from;
    int n = ::recvfrom(static_cast<SOCKET>(descriptor), buffer.data(), static_cast<int>(buffer.size()), 0,
                       reinterpret_cast<sockaddr*>(&from), &length);
    if (n == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      if (code == WSAEWOULDBLOCK) return std::optional<TakenDatagram>();
      if (code == WSAECONNRESET) continue;  // a port-unreachable message, should one still come
      if (code != WSAEMSGSIZE) return fail(system_error_text(code));
      n = static_cast<int>(buffer.size());
    }
    return std::optional<TakenDatagram>(
        TakenDatagram{n, QHostAddress(reinterpret_cast<const sockaddr*>(&from)), port_of(from)});
  }
  return std::optional<TakenDatagram>();
}

}  // namespace veltra::net
