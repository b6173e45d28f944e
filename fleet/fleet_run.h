#pragma once
// Serving many units at once: a bounded number of worker threads, each with
// a UdpClient of its own, taking the units of a host list in order; or, for
// uploads, the upload engine serving them all from one thread. Each unit
// reports its progress as it goes; a stop request and the run's rules (see
// run_gate.h) keep new units from starting. Nothing here prints: a program
// or a window turns the reports into what it shows.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fleet/run_gate.h"
#include "fleet/unit_progress.h"
#include "fleet/upload_engine.h"
#include "link/net/udp_client.h"

namespace veltra::fleet {

struct RunOptions {
  int jobs = 32;        // units served at once, at most
  int timeoutMs = 300;  // each worker's client waits this long for a reply
  RunRules rules;
};

// What a job gets for its unit: where it is, the worker's client, whether to
// go on, and where to say how far it has come.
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
  bool keepGoing() const;
  // The same, for an exchange that takes a callable.
  std::function<bool()> keepGoingFunction() const;
  // Stops the whole run: no new unit starts (an error that every unit would meet).
  void stopRun() { gate_.requestStop(); }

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

// A job serves one unit from a worker thread and says how it ended.
using UnitJob = std::function<UnitVerdict(UnitContext& unit)>;

// What an upload run sends: one file of one kind to every unit. The kind and
// the file's bytes must outlive the run.
struct UploadWork {
  const link::UploadKind& kind;
  std::span<const std::uint8_t> file;
  net::UploadOptions options;
};
// Says how a unit's upload ended, on the thread that runs the run.
using UploadJudge = std::function<UnitVerdict(std::size_t index, const UnitEnd& end)>;

struct RunEvents {
  // Every unit's UnitPhase::Waiting first, from the thread that runs the
  // run; then from the worker threads: never two at once for one unit, but
  // units report side by side. Each unit's last report is
  // UnitPhase::Finished, also for a unit that never started.
  std::function<void(const UnitProgress&)> progress;
  // Something the whole run should say once (fewer units at once than asked).
  std::function<void(const std::string&)> notice;
};

struct RunTally {
  std::size_t units = 0;
  std::size_t count[5] = {};  // by UnitStatus
  std::string holdReason;     // why units were skipped; empty when none was

  std::size_t of(UnitStatus s) const { return count[static_cast<int>(s)]; }
  bool allOk() const { return of(UnitStatus::Ok) == units; }
};

class FleetRun {
 public:
  FleetRun(std::vector<std::string> hosts, RunOptions options, RunEvents events,
           std::function<bool()> externalStop = {});

  // Serves every host (names are looked up first) and returns when all have
  // ended. Call once.
  RunTally run(const UnitJob& job);

  // Uploads the file to every host, instead of run(): all units from the
  // calling thread through the upload engine, at most `jobs` at once, names
  // looked up first. The same rules hold, and the same reports come, all
  // from the calling thread: Uploading with each new percentage, then
  // Finished with the judge's verdict. endTransfers, looked at before every
  // block packet, ends every transfer under way once it says yes; without
  // it, the run's stop request does. (A stop that only keeps new units from
  // starting leaves the units under way with whole files.) Call once.
  RunTally upload(const UploadWork& work, const UploadJudge& judge, std::function<bool()> endTransfers = {});

  // From any thread: no new unit starts, and jobs see keepGoing() turn false.
  void requestStop() { gate_.requestStop(); }

 private:
  UnitVerdict serve(std::size_t index, net::UdpClient& client, const UnitJob& job);
  void reportWaiting();
  void finish(std::size_t index, const UnitVerdict& verdict);
  // A unit that started has ended: reported, then told to the rules.
  void ended(std::size_t index, const UnitVerdict& verdict);
  RunTally tally() const;

  std::vector<std::string> hosts_;
  RunOptions options_;
  RunEvents events_;
  RunGate gate_;
  std::vector<int> statuses_;  // by index, written by the unit's own worker
};

// How many units may be served at once within the open-files limit, raising
// it first if need be (a unit must never fail for want of a socket); notice
// says so when fewer than wanted fit.
std::size_t units_at_once(std::size_t wanted, const std::function<void(const std::string&)>& notice);

}  // namespace veltra::fleet
