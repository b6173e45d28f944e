#pragma once
// A stand-in unit on a loopback address and the unit port whose answers a
// test scripts byte for byte, for replies the simulated unit would never send.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "link/core/codes.h"
#include "tests/support/plain_udp.h"

class ScriptedUnit {
 public:
  using Answer = std::function<void(std::span<const std::uint8_t>)>;
  // Called on the unit's thread with each datagram and a way to answer it.
  using Script = std::function<void(std::span<const std::uint8_t> datagram, const Answer& answer)>;

  ScriptedUnit(const std::string& address, Script script)
      : script_(std::move(script)), socket_(address, veltra::link::kUnitPort) {
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedUnit() {
    running_ = false;
    thread_.join();
  }
  bool bound() const { return socket_.bound(); }

 private:
  void serve() {
    while (running_) {
      std::uint8_t buffer[512];
      test_support::PlainUdp::Peer from;
      // A short wait lets the thread see the stop request.
      const auto n = socket_.receive(buffer, 20, &from);
      if (!n) continue;
      script_(std::span<const std::uint8_t>(buffer, *n),
              [&](std::span<const std::uint8_t> reply) { socket_.sendTo(reply, from); });
    }
  }

  Script script_;
  test_support::PlainUdp socket_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};
