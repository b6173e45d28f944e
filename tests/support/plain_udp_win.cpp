/*
 * Implements PlainUdp over Winsock with the same behaviour as the POSIX half. Winsock must be
 * started before any socket call, so when winsock_started() fails the constructor leaves handle_
 * INVALID_SOCKET and bound_ false, and the destructor closes only a real socket.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/support/plain_udp.h"
#include "tests/support/winsock_started.h"

namespace test_support {
namespace {

sockaddr_in socket_address(const std::string& address, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  return sa;
}

SOCKET as_socket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

}  // namespace

PlainUdp::PlainUdp(const std::string& address, std::uint16_t port)
    : handle_(winsock_started() ? static_cast<std::intptr_t>(::socket(AF_INET, SOCK_DGRAM, 0))
                                : static_cast<std::intptr_t>(INVALID_SOCKET)) {
  const sockaddr_in sa = socket_address(address, port);
  bound_ = as_socket(handle_) != INVALID_SOCKET &&
           ::bind(as_socket(handle_), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

PlainUdp::~PlainUdp() {
  if (as_socket(handle_) != INVALID_SOCKET) ::closesocket(as_socket(handle_));
}

bool PlainUdp::sendTo(std::span<const std::uint8_t> bytes, const Peer& to) {
  const sockaddr_in sa = socket_address(to.address, to.port);
  // Winsock takes char pointers and int lengths, so the span is cast. The result says only whether
  // sendto succeeded, not whether the datagram was delivered.
  return ::sendto(as_socket(handle_), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                  reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != SOCKET_ERROR;
}

std::optional<std::size_t> PlainUdp::receive(std::span<std::uint8_t> buffer, int timeoutMs, Peer* from) {
  WSAPOLLFD p{as_socket(handle_), POLLRDNORM, 0};
  // WSAPoll returns 0 on timeout and SOCKET_ERROR on failure; either gives nothing.
  if (WSAPoll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  sockaddr_in sa{};
  int len = sizeof sa;
  const int n = ::recvfrom(as_socket(handle_), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()),
                           0, reinterpret_cast<sockaddr*>(&sa), &len);
  // A datagram larger than the buffer arrives cut to its size, as on POSIX.
  if (n == SOCKET_ERROR && WSAGetLastError() != WSAEMSGSIZE) return std::nullopt;
  if (from) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
    *from = {text, ntohs(sa.sin_port)};
  }
  // On WSAEMSGSIZE the buffer was filled, so its size is the count: a 1500-byte datagram read into
  // a 512-byte buffer returns 512.
  return n == SOCKET_ERROR ? buffer.size() : static_cast<std::size_t>(n);
}

}  // namespace test_support
