#pragma once
// A simulated unit on a real UDP socket, served from its own thread, for
// trying the tool out and for tests that start it in-process; and a group of
// units served together from one thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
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

class ServingThread;

// Every method may be called from any thread.
class SimUnit {
 public:
  explicit SimUnit(SimConfig config);
  ~SimUnit();  // stops
  SimUnit(const SimUnit&) = delete;
  SimUnit& operator=(const SimUnit&) = delete;

  // Binds and starts serving from a thread of its own; refused with the
  // reason if the bind fails. A unit of a UnitGroup is started and stopped
  // with it.
  Result<void> start();
  void stop();
  std::uint16_t port() const;  // the bound port (config port 0 = any free port)

  link::UnitSettings settings() const;
  void set_settings(const link::UnitSettings&);
  void set_faults(const Faults&);  // takes effect for the next datagram

  // The most recent datagrams and finished uploads, in order, as many as
  // the config's limits keep (every upload also goes to its save folder).
  std::vector<ReceivedDatagram> received() const;
  void clear_received();
  std::vector<ReceivedFile> files() const;

 private:
  friend class UnitGroup;
  friend class ServingThread;
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<ServingThread> serving_;
};

// Why a group did not start: which unit could not, and the reason.
struct GroupStartFailure {
  std::size_t unit = 0;
  std::string text;
};

// Units served together: each thread of the group serves up to 64 of them
// and waits on all their sockets at once, so many busy units cost one
// wake-up for every datagram that arrived meanwhile instead of a thread
// switch each, and idle ones cost nothing.
class UnitGroup {
 public:
  explicit UnitGroup(const std::vector<SimConfig>& configs);
  ~UnitGroup();  // stops
  UnitGroup(const UnitGroup&) = delete;
  UnitGroup& operator=(const UnitGroup&) = delete;

  // Binds every unit and starts serving, or serves none and says which unit
  // could not start and why.
  Result<void, GroupStartFailure> start();
  void stop();

  std::size_t size() const { return units_.size(); }
  SimUnit& unit(std::size_t i) { return *units_.at(i); }

 private:
  std::vector<std::unique_ptr<SimUnit>> units_;
  std::vector<std::pair<std::size_t, std::unique_ptr<ServingThread>>> serving_;  // each with its first unit
};

}  // namespace veltra::sim
