#pragma once
// The sockets of the units one thread serves, on the native descriptors of
// the sockets Qt bound: one wait over all of them, and each socket's
// datagrams taken and its answers sent in as few system calls as the
// platform allows (recvmmsg and sendmmsg on Linux, a call per datagram on
// Windows), so that a busy process wakes once for all that arrived meanwhile
// and pays a system call per batch rather than per datagram.
//
// Platform files: unit_sockets_linux.cpp (epoll) and unit_sockets_win.cpp (WSAPoll).
#include <QHostAddress>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veltra::sim {

// A peer as the system names it (a copy of its socket address), turned into
// text only where a log or the history needs it.
struct PeerAddress {
  alignas(8) std::array<unsigned char, 28> bytes{};  // room for IPv6
  std::uint32_t length = 0;

  QHostAddress address() const { return QHostAddress(reinterpret_cast<const sockaddr*>(bytes.data())); }
  // Where IPv4's and IPv6's socket addresses both keep it, in network order.
  std::uint16_t port() const { return static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]); }
};

struct InDatagram {
  std::span<const std::uint8_t> bytes;  // valid until the socket's next receive()
  PeerAddress from;
};

struct OutDatagram {
  std::span<const std::uint8_t> bytes;
  PeerAddress to;
};

class UnitSockets {
 public:
  // The most datagrams one receive() takes from a socket: a flood on one
  // unit cannot starve the others, the timed replies or stop().
  static constexpr std::size_t kBatch = 16;
  // Datagrams longer than this are cut to it.
  static constexpr std::size_t kLongestDatagram = 65536;

  explicit UnitSockets(std::span<const qintptr> sockets);
  ~UnitSockets();
  UnitSockets(const UnitSockets&) = delete;
  UnitSockets& operator=(const UnitSockets&) = delete;

  // Waits at most timeout_ms until one of the sockets has something to read:
  // the positions of those that have (valid until the next wait; none after
  // an interrupted wait), or nothing when the system refused the wait.
  std::optional<std::span<const std::size_t>> wait(int timeout_ms);

  // What waits on socket i, at most kBatch datagrams, without waiting; none
  // when it holds nothing or its read failed.
  std::span<const InDatagram> receive(std::size_t i);

  // Sends from socket i, in order; calls not_sent with the datagram's index
  // and the system's text for each that could not go.
  void send(std::size_t i, std::span<const OutDatagram> datagrams,
            const std::function<void(std::size_t, const std::string&)>& not_sent);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltra::sim
