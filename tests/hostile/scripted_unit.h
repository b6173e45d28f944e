#pragma once
// A stand-in unit on a loopback address and the unit port whose answers a
// test scripts byte for byte, for replies the simulated unit would never send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

#include "link/core/codes.h"

class ScriptedUnit {
 public:
  using Answer = std::function<void(std::span<const std::uint8_t>)>;
  // Called on the unit's thread with each datagram and a way to answer it.
  using Script = std::function<void(std::span<const std::uint8_t> datagram, const Answer& answer)>;

  ScriptedUnit(const char* address, Script script) : script_(std::move(script)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(veltra::link::UNIT_PORT);
    inet_pton(AF_INET, address, &sa.sin_addr);
    timeval tick{0, 20000};  // lets the thread see the stop request
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedUnit() {
    running_ = false;
    thread_.join();
    ::close(fd_);
  }
  bool bound() const { return bound_; }

 private:
  void serve() {
    while (running_) {
      std::uint8_t buffer[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) continue;
      script_(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)),
              [&](std::span<const std::uint8_t> reply) {
                ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
              });
    }
  }

  Script script_;
  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> running_{true};
  std::thread thread_;
};
