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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fleet/audit/audit_log.h"
#include "fleet/run/run_gate.h"
#include "fleet/run/unit_context.h"
#include "fleet/run/unit_progress.h"
#include "fleet/unit/unit_target.h"
#include "fleet/upload/upload_engine.h"
#include "link/net/udp_client.h"

namespace veltra::fleet {

struct RunOptions {
  int jobs = 32;         // units served at once, at most
  int timeout_ms = 300;  // each worker's client waits this long for a reply
  RunRules rules;
};

// A job serves one unit from a worker thread and says how it ended.
using UnitJob = std::function<UnitVerdict(UnitContext& unit)>;

// What an upload run sends: one file of one kind to every unit. The kind and
// the file's bytes (and the audit log) must outlive the run.
struct UploadWork {
  const link::UploadKind& kind;
  std::span<const std::uint8_t> file;
  net::UploadOptions options;
  // Where each unit's upload is recorded when it ends, under the file's name
  // (nothing recorded without one). A line the log does not take starts no
  // new unit.
  AuditLog* audit = nullptr;
  std::string file_name = {};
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
  std::string hold_reason;    // why units were skipped; empty when none was
  // By index: the MAC each unit answered with, else the one it was expected
  // to have (nothing when neither is known), so a re-run names it.
  std::vector<std::optional<link::Mac>> macs;

  std::size_t of(UnitStatus s) const { return count[static_cast<int>(s)]; }
  bool all_ok() const { return of(UnitStatus::Ok) == units; }
};

class FleetRun {
 public:
  FleetRun(std::vector<UnitTarget> targets, RunOptions options, RunEvents events,
           std::function<bool()> external_stop = {});

  // Serves every host (names are looked up first) and returns when all have
  // ended. A job confirms a target's expected MAC before it acts (see
  // UnitContext::confirm); an upload asks every unit's MAC first and sends
  // nothing of the file to another unit than the one expected. Call once.
  RunTally run(const UnitJob& job);

  // Uploads the file to every host, instead of run(): all units from the
  // calling thread through the upload engine, at most `jobs` at once, names
  // looked up first. The same rules hold, and the same reports come, all
  // from the calling thread: Uploading with each new percentage, then
  // Finished with the judge's verdict. end_transfers, looked at before every
  // block packet, ends every transfer under way once it says yes; without
  // it, the run's stop request does. (A stop that only keeps new units from
  // starting leaves the units under way with whole files.) Call once.
  RunTally upload(const UploadWork& work, const UploadJudge& judge, std::function<bool()> end_transfers = {});

  // From any thread: no new unit starts, and jobs see keep_going() turn false.
  void request_stop() { gate_.request_stop(); }

 private:
  UnitVerdict serve(std::size_t index, net::UdpClient& client, const UnitJob& job);
  void report_waiting();
  void finish(std::size_t index, const UnitVerdict& verdict);
  // A unit that started has ended: reported, then told to the rules.
  void ended(std::size_t index, const UnitVerdict& verdict);
  RunTally tally() const;
  void record_upload(AuditLog& audit, std::size_t index, const UploadedFile& file, UnitVerdict& verdict);

  const std::string& host(std::size_t index) const { return targets_[index].host; }
  std::optional<link::Mac> known_mac(std::size_t index) const;

  std::vector<UnitTarget> targets_;
  std::vector<std::optional<link::Mac>> seen_;  // by index, written by the unit's own worker
  RunOptions options_;
  RunEvents events_;
  RunGate gate_;
  std::vector<int> statuses_;  // by index, written by the unit's own worker
};

}  // namespace veltra::fleet
