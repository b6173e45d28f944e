/*
 * Records the PC's own address over a run. An address is stored when the PC goes off-line, or at
 * exit while on-line. add skips repeats of the last entry and keeps the newest 25.
 */
#include "app/ip_history.h"

namespace veltra::app {

bool IpHistory::isOnlineAddress(const QString& address) {
  return !address.isEmpty() && address != QStringLiteral("127.0.0.1");
}

void IpHistory::observe(const QString& address) {
  // Moving from one on-line address straight to another records nothing.
  if (online() && !isOnlineAddress(address)) add(current_);
  current_ = address;
}

void IpHistory::closeOut() {
  if (online()) add(current_);
}

void IpHistory::add(const QString& address) {
  if (!isOnlineAddress(address)) return;
  if (!entries_.isEmpty() && entries_.last() == address) return;
  entries_.push_back(address);
  while (entries_.size() > kMaxEntries) entries_.pop_front();
}

}  // namespace veltra::app
