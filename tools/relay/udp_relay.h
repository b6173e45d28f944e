#pragma once
// A UDP relay that stands at a unit's address: datagrams from clients go on
// to the real unit on another address, its answers come back to each client
// from the relay's address, and on the way each datagram may be lost,
// duplicated, held back or delayed (RelayFaults). Serves from its own thread;
// every method may be called from any thread.
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "tools/relay/relay_faults.h"

namespace veltra::relay {

struct RelayConfig {
  std::string listen_address = "127.0.0.1";  // where clients believe the unit is
  std::uint16_t listen_port = 33334;
  std::string unit_address = "127.0.0.2";  // where the unit really is
  std::uint16_t unit_port = 33334;
  RelayFaults faults;
};

struct DirectionStats {
  std::uint64_t received = 0;
  std::uint64_t sent = 0;  // copies that went out, duplicates included
  std::uint64_t dropped = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t held = 0;
  std::uint64_t delayed = 0;
};

struct RelayStats {
  DirectionStats to_unit;
  DirectionStats from_unit;
};

class UdpRelay {
 public:
  explicit UdpRelay(RelayConfig config);
  ~UdpRelay();  // stops
  UdpRelay(const UdpRelay&) = delete;
  UdpRelay& operator=(const UdpRelay&) = delete;

  // Binds and starts serving; refused with the reason if it cannot.
  Result<void> start();
  void stop();
  RelayStats stats() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace veltra::relay
