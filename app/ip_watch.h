#pragma once
// Follows the PC's own IPv4 address (the first one its host name resolves to)
// while the main window lives, and leaves the address history in a file at
// exit. Checks are timed on the user-interface thread; the default lookup runs
// in Qt's resolver and only its answer comes back to that thread, so a slow
// name service never freezes the window.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "app/ip_history.h"

namespace veltra::app {

// Asks for the PC's own address and hands the answer (dotted text, empty
// when there is none) to `deliver` on the thread of `context`, unless
// `context` is gone by then.
using AddressSource = std::function<void(QObject* context, std::function<void(const QString&)> deliver)>;

AddressSource ownAddressLookup();

class IpWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIntervalMs = 1000;

  // Starts at once with a first check.
  explicit IpWatch(AddressSource source = ownAddressLookup(), int intervalMs = kIntervalMs, QObject* parent = nullptr);

  // One check now, unless one is still waiting for its answer.
  void check();

  // Stops checking, records the current address when on-line and writes the
  // history to `path`, one address per line, replacing the file. Reports a
  // failure on standard error and returns false; never throws.
  bool finish(const QString& path);

  const IpHistory& history() const { return history_; }

 private:
  AddressSource source_;
  QTimer timer_;
  IpHistory history_;
  bool waiting_ = false;
  bool finished_ = false;
};

// Writes one address per line, replacing the file; false with a message on
// standard error when it cannot.
bool writeHistoryFile(const QString& path, const QStringList& addresses);

}  // namespace veltra::app
