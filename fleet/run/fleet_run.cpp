#include "fleet/run/fleet_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "fleet/run/open_files.h"
#include "fleet/unit/unit_addresses.h"
#include "link/core/hex.h"
#include "link/net/host_lookup.h"

namespace veltra::fleet {

FleetRun::FleetRun(std::vector<UnitTarget> targets, RunOptions options, RunEvents events,
                   std::function<bool()> external_stop)
    : targets_(std::move(targets)),
      seen_(targets_.size()),
      options_(options),
      events_(std::move(events)),
      gate_(options.rules, targets_.size(), std::move(external_stop)),
      statuses_(targets_.size(), 0) {}

std::optional<link::Mac> FleetRun::known_mac(std::size_t index) const {
  return seen_[index] ? seen_[index] : targets_[index].mac;
}

void FleetRun::report_waiting() {
  if (events_.progress)
    for (std::size_t i = 0; i < targets_.size(); ++i)
      events_.progress({.index = i, .host = host(i), .phase = UnitPhase::Waiting});
}

void FleetRun::finish(std::size_t index, const UnitVerdict& verdict) {
  statuses_[index] = static_cast<int>(verdict.status);
  if (events_.progress)
    events_.progress({.index = index,
                      .host = host(index),
                      .phase = UnitPhase::Finished,
                      .verdict = verdict,
                      .mac = known_mac(index)});
}

void FleetRun::ended(std::size_t index, const UnitVerdict& verdict) {
  // Reported before the rules hear of it: whoever watches sees a unit end
  // before a unit it held back starts.
  finish(index, verdict);
  gate_.finished(index, verdict.status);
}

RunTally FleetRun::tally() const {
  RunTally tally;
  tally.units = targets_.size();
  for (int s : statuses_) ++tally.count[s];
  tally.hold_reason = gate_.hold_reason();
  for (std::size_t i = 0; i < targets_.size(); ++i) tally.macs.push_back(known_mac(i));
  return tally;
}

UnitVerdict FleetRun::serve(std::size_t index, net::UdpClient& client, const UnitJob& job) {
  const auto address = net::resolve_ipv4(QString::fromStdString(host(index)));
  if (!address) return {UnitStatus::Failed, unresolved_reason(host(index))};
  UnitContext unit(index, targets_[index], QString::fromStdString(link::format_ipv4(*address)), client, gate_,
                   events_.progress, seen_[index]);
  try {
    return job(unit);
  } catch (const std::exception& e) {
    return {UnitStatus::Failed, e.what()};
  }
}

RunTally FleetRun::run(const UnitJob& job) {
  report_waiting();
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    // Created in this thread: its socket lives and dies here.
    net::UdpClient client;
    client.set_receive_timeout(options_.timeout_ms);
    client.set_broadcast_enabled(false);
    for (;;) {
      const std::size_t i = next++;
      if (i >= targets_.size()) break;
      if (const auto held = gate_.admit(i)) {
        finish(i, *held);
        continue;
      }
      const UnitVerdict verdict = serve(i, client, job);
      // A fresh socket for the next unit: nothing late from this one reaches it.
      client.close();
      ended(i, verdict);
    }
  };
  const std::size_t wanted =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(1, options_.jobs)), targets_.size());
  const std::size_t workers = units_at_once(wanted, events_.notice);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  return tally();
}

void FleetRun::record_upload(AuditLog& audit, std::size_t index, const UploadedFile& file, UnitVerdict& verdict) {
  if (auto recorded = audit.record_upload({host(index), known_mac(index)}, file, verdict); !recorded) {
    // The unit's outcome stands (its file is what it is); the units after it
    // would go unrecorded, so none starts.
    verdict.reason += verdict.reason.empty() ? recorded.error() : "; " + recorded.error();
    gate_.request_stop();
  }
}

RunTally FleetRun::upload(const UploadWork& work, const UploadJudge& judge, std::function<bool()> end_transfers) {
  report_waiting();
  // The engine holds a socket per 32 units and a thread per 128, so a
  // thousand units at once take a few dozen files; only the names looked up
  // first, each lookup holding a socket for a moment, are kept within the
  // open-files limit as the worker threads are.
  const std::size_t at_once = std::max<std::size_t>(
      1, std::min<std::size_t>(static_cast<std::size_t>(std::max(1, options_.jobs)), targets_.size()));
  const std::vector<std::optional<link::Ipv4>> addresses =
      resolve_hosts(target_hosts(targets_), units_at_once(at_once, {}));
  UploadEngineOptions engine_options;
  engine_options.max_at_once = at_once;
  engine_options.receive_timeout = std::chrono::milliseconds(options_.timeout_ms);
  engine_options.upload = work.options;
  UploadEngine engine(work.kind, work.file, engine_options);

  std::size_t next = 0;
  UploadRun run;
  run.admit = [&]() -> Admission {
    while (next < targets_.size()) {
      const std::size_t i = next;
      const RunGate::Decision decision = gate_.check(i);
      // The engine asks again as soon as a running unit (the canary) ends.
      if (decision.answer == RunGate::Answer::Wait) return Admission::later();
      ++next;
      if (decision.answer == RunGate::Answer::Never) {
        finish(i, decision.verdict);
      } else if (!addresses[i]) {
        ended(i, {UnitStatus::Failed, unresolved_reason(host(i))});
      } else {
        return Admission::start(i, host_order(*addresses[i]), targets_[i].mac);
      }
    }
    return Admission::no_more();
  };
  run.progress = [this](std::size_t i, int percent) {
    if (events_.progress)
      events_.progress({.index = i, .host = host(i), .phase = UnitPhase::Uploading, .percent = percent});
  };
  const std::optional<UploadedFile> recorded =
      work.audit ? std::optional(uploaded_file(work.kind, work.file_name, work.file)) : std::nullopt;
  run.finished = [&](std::size_t i, const UnitEnd& end) {
    if (end.outcome.mac) seen_[i] = end.outcome.mac;
    UnitVerdict verdict;
    try {
      verdict = judge(i, end);
    } catch (const std::exception& e) {
      verdict = {UnitStatus::Failed, e.what()};
    }
    if (recorded) record_upload(*work.audit, i, *recorded, verdict);
    ended(i, verdict);
  };
  run.stop_requested = [&] { return end_transfers ? end_transfers() : gate_.stop_requested(); };
  engine.run(run);
  return tally();
}

}  // namespace veltra::fleet
