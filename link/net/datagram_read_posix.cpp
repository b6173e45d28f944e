/*
 * Reads one waiting datagram on POSIX systems with a single non-blocking recvfrom call, and takes
 * the sender's address and port from the socket address that the call fills in.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "link/net/datagram_read.h"
#include "link/net/system_error.h"

namespace veltra::net {
namespace {

// An address family other than IPv4 or IPv6 gives port 0. sockaddr_storage is large enough for
// either layout, so both casts read inside it.
quint16 port_of(const sockaddr_storage& from) {
  if (from.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(from).sin_port);
  if (from.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(from).sin6_port);
  return 0;
}

}  // namespace

// recvfrom cuts a datagram longer than the buffer to it, as Qt's read does.
Result<std::optional<TakenDatagram>> take_datagram(qintptr descriptor, std::span<char> buffer) {
  // Only a call interrupted by a signal is tried again. An empty queue (EAGAIN or EWOULDBLOCK)
  // gives nothing, and any other errno fails with the system's text.
  for (;;) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(static_cast<int>(descriptor), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (n >= 0)
      return std::optional<TakenDatagram>(TakenDatagram{
          static_cast<qsizetype>(n), QHostAddress(reinterpret_cast<const sockaddr*>(&from)), port_of(from)});
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<TakenDatagram>();
    return fail(last_socket_error_text());
  }
}

}  // namespace veltra::net
