#pragma once
// What a job of a fleet run gets for its unit: where the unit is, the
// worker's own client, whether to go on, and where to say how far it has come.
#include <QString>
#include <cstddef>
#include <functional>
#include <string>

#include "fleet/run_gate.h"
#include "fleet/unit_progress.h"
#include "link/net/udp_client.h"

namespace veltra::fleet {

class UnitContext {
 public:
  using Report = std::function<void(const UnitProgress&)>;
  UnitContext(std::size_t index, std::string host, QString address, net::UdpClient& client, RunGate& gate,
              Report report);

  std::size_t index() const { return index_; }
  const std::string& host() const { return host_; }
  const QString& address() const { return address_; }  // dotted IPv4 text
  net::UdpClient& client() { return client_; }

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
  std::string host_;
  QString address_;
  net::UdpClient& client_;
  RunGate& gate_;
  Report report_;
};

}  // namespace veltra::fleet
