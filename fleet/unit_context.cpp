/*
 * Hands a job its unit's place, the client and the run's shared gate, and stamps each progress
 * report with the unit's index and host before passing it to the report callable.
 */
#include "fleet/unit_context.h"

namespace veltra::fleet {

UnitContext::UnitContext(std::size_t index, std::string host, QString address, net::UdpClient& client,
                         RunGate& gate, Report report)
    : index_(index),
      host_(std::move(host)),
      address_(std::move(address)),
      client_(client),
      gate_(gate),
      report_(std::move(report)) {}

bool UnitContext::keep_going() const { return !gate_.stop_requested(); }

std::function<bool()> UnitContext::keep_going_function() const {
  // The callable holds this context by pointer, so it must not outlive the context.
  return [this] { return keep_going(); };
}

void UnitContext::report(UnitProgress progress) {
  // Without a report callable, progress is dropped.
  if (!report_) return;
  progress.index = index_;
  progress.host = host_;
  report_(progress);
}

void UnitContext::reading() { report({.phase = UnitPhase::Reading}); }

void UnitContext::writing(int done, int total) { report({.phase = UnitPhase::Writing, .done = done, .total = total}); }

void UnitContext::uploading(int percent) { report({.phase = UnitPhase::Uploading, .percent = percent}); }

}  // namespace veltra::fleet
