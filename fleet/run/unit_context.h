#pragma once
// What a job of a fleet run gets for its unit: where the unit is, the
// worker's own client, whether to go on, and where to say how far it has come.
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "fleet/run/run_gate.h"
#include "fleet/run/unit_progress.h"
#include "fleet/unit/unit_target.h"
#include "link/net/udp_client.h"

namespace veltra::fleet {

class UnitContext {
 public:
  using Report = std::function<void(const UnitProgress&)>;
  // seen receives the MAC the unit answered with (see saw_mac).
  UnitContext(std::size_t index, UnitTarget target, QString address, net::UdpClient& client, RunGate& gate,
              Report report, std::optional<link::Mac>& seen);

  std::size_t index() const { return index_; }
  const std::string& host() const { return target_.host; }
  // The unit that must answer here; nothing: whichever does.
  const std::optional<link::Mac>& expected_mac() const { return target_.mac; }
  const QString& address() const { return address_; }  // dotted IPv4 text
  net::UdpClient& client() { return client_; }

  // The settings read here are the expected unit's; the reason naming both
  // MACs when another unit answered. The MAC read, if any, is noted for the
  // run (a re-run file names the unit by it).
  Result<void> confirm(const net::SettingsRead& read);
  void saw_mac(const link::Mac& mac) { seen_ = mac; }

  // False once the run is asked to stop; a job looks between its steps.
  bool keep_going() const;
  // The same, for an exchange that takes a callable.
  std::function<bool()> keep_going_function() const;
  // Stops the whole run: no new unit starts (an error that every unit would meet).
  void stop_run() { gate_.request_stop(); }

  void reading();
  void writing(int done, int total);
  void uploading(int percent);

 private:
  void report(UnitProgress progress);

  std::size_t index_;
  UnitTarget target_;
  QString address_;
  net::UdpClient& client_;
  RunGate& gate_;
  Report report_;
  std::optional<link::Mac>& seen_;
};

}  // namespace veltra::fleet
