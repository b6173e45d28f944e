#pragma once
// The upload engine's sockets: a few UDP sockets shared by many units, one
// wait over all of them that also ends at a deadline finer than a
// millisecond, and sending many datagrams in one system call where the
// platform can (sendmmsg and recvmmsg on Linux; one call each on Windows).
// The engine calls it from one thread only.
//
// Platform files: datagram_ports_linux.cpp (epoll) and datagram_ports_win.cpp
// (WSAPoll, with a high-resolution waitable timer for the deadline).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace veltra::fleet {

struct Endpoint {
  std::uint32_t address = 0;  // IPv4, host byte order
  std::uint16_t port = 0;
};

struct Outgoing {
  Endpoint to;
  std::span<const std::uint8_t> bytes;
};

struct Incoming {
  Endpoint from;
  std::span<const std::uint8_t> bytes;  // valid until the next receive()
  // When the system took the datagram in, where it says so (Linux); never
  // later than the receive. Nothing where it does not.
  std::optional<std::chrono::steady_clock::time_point> arrived;
};

// Where a send stopped: how many datagrams went, in order, and for the one
// after them either the system's reason it cannot go, or nothing when the
// socket is only full for the moment and it may be tried again soon.
struct SendProgress {
  std::size_t sent = 0;
  std::string error;
};

class DatagramPorts {
 public:
  // Datagrams longer than this are cut to it, as the blocking client does.
  static constexpr std::size_t kLongestDatagram = 8192;
  // The most datagrams one receive() hands out.
  static constexpr std::size_t kReceiveBatch = 32;

  DatagramPorts();
  ~DatagramPorts();
  DatagramPorts(const DatagramPorts&) = delete;
  DatagramPorts& operator=(const DatagramPorts&) = delete;

  // A new socket bound to the local address (0: any) and a port the system
  // picks, without broadcast permission, watched by wait(). Its number, or
  // the system's reason.
  Result<std::size_t> open(std::uint32_t local_address);
  std::size_t count() const;

  // Waits until a socket has something to read or the timeout has passed
  // (0: only looks). The numbers of the readable sockets (valid until the
  // next wait; none after an interrupted wait), or the reason the system
  // refused to wait. The wait may end a little late, never early.
  Result<std::span<const std::size_t>> wait(std::chrono::nanoseconds timeout);

  // Sends the datagrams from socket `port`, in order.
  SendProgress send(std::size_t port, std::span<const Outgoing> datagrams);

  // Takes what waits on socket `port`, at most into.size() datagrams (no
  // more than kReceiveBatch), without waiting. The count, or the reason the
  // socket failed. Where each read is a system call of its own, asking for
  // no more than are expected spares the one that finds the socket empty.
  Result<std::size_t> receive(std::size_t port, std::span<Incoming> into);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltra::fleet
