#pragma once
// A fleet run's reports as Qt signals. The relay lives in the thread that
// made it (a window's); the run's worker threads call events(), and Qt
// queues each signal to that thread, so a window updates its rows there.
#include <QObject>
#include <QString>

#include "fleet/run/fleet_run.h"
#include "fleet/run/unit_progress.h"

namespace veltra::fleet {

class RunRelay : public QObject {
  Q_OBJECT
 public:
  explicit RunRelay(QObject* parent = nullptr);

  // Events that emit this relay's signals, from whichever thread reports.
  RunEvents events();

 signals:
  void progressed(const veltra::fleet::UnitProgress& progress);
  void noticed(const QString& text);
};

}  // namespace veltra::fleet
