/*
 * Hands a job one unit's index, target, address and client together with the run's gate. Progress
 * goes out through the report callable, stamped with the index and host, and any MAC the unit
 * reads is written into the caller's seen slot.
 */
#include "fleet/run/unit_context.h"

#include <algorithm>

namespace veltra::fleet {

UnitContext::UnitContext(std::size_t index, UnitTarget target, QString address, net::UdpClient& client, RunGate& gate,
                         Report report, std::optional<link::Mac>& seen)
    : index_(index),
      target_(std::move(target)),
      address_(std::move(address)),
      client_(client),
      gate_(gate),
      report_(std::move(report)),
      seen_(seen) {}

Result<void> UnitContext::confirm(const net::SettingsRead& read) {
  // The MAC is noted only when the unit answered and its MAC was not among the missing settings,
  // so seen_ holds only a MAC that was actually read.
  if (!read.silent && std::find(read.missing.begin(), read.missing.end(), link::Code::MAC) == read.missing.end())
    saw_mac(read.settings.mac);
  return confirm_unit(target_.mac, address_.toStdString(), read);
}

bool UnitContext::keep_going() const { return !gate_.stop_requested(); }

std::function<bool()> UnitContext::keep_going_function() const {
  return [this] { return keep_going(); };
}

void UnitContext::report(UnitProgress progress) {
  if (!report_) return;
  progress.index = index_;
  progress.host = target_.host;
  report_(progress);
}

void UnitContext::reading() { report({.phase = UnitPhase::Reading}); }

void UnitContext::writing(int done, int total) { report({.phase = UnitPhase::Writing, .done = done, .total = total}); }

void UnitContext::uploading(int percent) { report({.phase = UnitPhase::Uploading, .percent = percent}); }

}  // namespace veltra::fleet
