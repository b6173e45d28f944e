#pragma once
// A simulated unit on a real UDP socket, served from its own thread, for
// trying the tool out and for tests that start it in-process.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/core/bytes.h"
#include "link/core/unit_settings.h"
#include "sim/sim_config.h"
#include "sim/unit_protocol.h"

namespace veltra::sim {

struct ReceivedDatagram {
  link::Bytes bytes;
  std::string sender_address;
  std::uint16_t sender_port;
  std::chrono::steady_clock::time_point at;
};

// Every method may be called from any thread.
class SimUnit {
 public:
  explicit SimUnit(SimConfig config);
  ~SimUnit();  // stops
  SimUnit(const SimUnit&) = delete;
  SimUnit& operator=(const SimUnit&) = delete;

  // Binds and starts serving; false and the reason if the bind fails.
  bool start(std::string* error = nullptr);
  void stop();
  std::uint16_t port() const;  // the bound port (config port 0 = any free port)

  link::UnitSettings settings() const;
  void setSettings(const link::UnitSettings&);
  void setFaults(const Faults&);  // takes effect for the next datagram

  // The most recent datagrams and finished uploads, in order, as many as
  // the config's limits keep (every upload also goes to its save folder).
  std::vector<ReceivedDatagram> received() const;
  void clearReceived();
  std::vector<ReceivedFile> files() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace veltra::sim
