#pragma once
// A plain UDP socket for test stand-ins that must answer byte for byte from an
// address of their own, outside Qt's event loop: bound to one IPv4 address,
// sending to and receiving from any. Platform halves in plain_udp_*.cpp.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace test_support {

class PlainUdp {
 public:
  struct Peer {
    std::string address;
    std::uint16_t port = 0;
  };

  // Binds to address:port (port 0: any free one). bound() says whether it worked.
  PlainUdp(const std::string& address, std::uint16_t port);
  ~PlainUdp();
  PlainUdp(const PlainUdp&) = delete;
  PlainUdp& operator=(const PlainUdp&) = delete;

  bool bound() const { return bound_; }
  bool sendTo(std::span<const std::uint8_t> bytes, const Peer& to);
  // Waits up to timeoutMs for one datagram; its size, or nothing on timeout.
  std::optional<std::size_t> receive(std::span<std::uint8_t> buffer, int timeoutMs, Peer* from = nullptr);

 private:
  std::intptr_t handle_;
  bool bound_ = false;
};

}  // namespace test_support
