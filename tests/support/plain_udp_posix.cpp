/*
 * Implements PlainUdp over POSIX sockets. The constructor creates and binds one datagram socket,
 * sendTo and receive reuse it with addresses given as dotted text, and the destructor closes it. A
 * socket that failed to open keeps handle_ negative, so the destructor skips it.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/plain_udp.h"

namespace test_support {
namespace {

sockaddr_in socket_address(const std::string& address, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  return sa;
}

}  // namespace

PlainUdp::PlainUdp(const std::string& address, std::uint16_t port) : handle_(::socket(AF_INET, SOCK_DGRAM, 0)) {
  const sockaddr_in sa = socket_address(address, port);
  bound_ = handle_ >= 0 && ::bind(static_cast<int>(handle_), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

PlainUdp::~PlainUdp() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool PlainUdp::sendTo(std::span<const std::uint8_t> bytes, const Peer& to) {
  const sockaddr_in sa = socket_address(to.address, to.port);
  return ::sendto(static_cast<int>(handle_), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&sa),
                  sizeof sa) >= 0;
}

std::optional<std::size_t> PlainUdp::receive(std::span<std::uint8_t> buffer, int timeoutMs, Peer* from) {
  pollfd p{static_cast<int>(handle_), POLLIN, 0};
  // poll returns 0 on timeout and -1 on error; both come back as nothing, so a caller cannot tell
  // them apart.
  if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // A datagram longer than the buffer is cut to the buffer's size, and the rest of it is dropped.
  const ssize_t n =
      ::recvfrom(static_cast<int>(handle_), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sa), &len);
  if (n < 0) return std::nullopt;
  if (from) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
    *from = {text, ntohs(sa.sin_port)};
  }
  return static_cast<std::size_t>(n);
}

}  // namespace test_support
