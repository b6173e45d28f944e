#pragma once
// The PC's own address over a run, as the IP watch records it: the address
// seen at each check, and the history of addresses the PC had.
#include <QString>
#include <QStringList>

namespace veltra::app {

class IpHistory {
 public:
  static constexpr int kMaxEntries = 25;

  // A PC whose own address is empty or the loopback address is off-line.
  static bool isOnlineAddress(const QString& address);

  // Result of one check. Going from on-line to off-line records the address
  // the PC had.
  void observe(const QString& address);
  // At exit: records the current address when on-line.
  void closeOut();

  // Never takes an empty or loopback address, nor the last entry again;
  // beyond kMaxEntries the oldest is dropped.
  void add(const QString& address);

  const QStringList& entries() const { return entries_; }
  const QString& current() const { return current_; }
  bool online() const { return isOnlineAddress(current_); }

 private:
  QString current_;
  QStringList entries_;
};

}  // namespace veltra::app
