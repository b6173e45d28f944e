#pragma once
// What an apply would do, unit by unit, before anything is written: every
// setting that would change with its value now and after, the identity
// settings a unit keeps as it has them, and why a unit (or the whole apply)
// cannot be written.
#include <QString>
#include <QStringList>
#include <vector>

namespace veltra::fleet_window {

struct PreviewChange {
  QString setting;  // the table's key
  QString now;
  QString after;
};

struct PreviewUnit {
  QString key;   // the row it belongs to
  QString host;  // where it is written
  QString mac;
  std::vector<PreviewChange> changes;
  QStringList kept;  // identity settings left as the unit has them
  QString problem;   // why nothing can be written to it; empty when it can

  bool writable() const { return problem.isEmpty() && !changes.empty(); }
};

struct Preview {
  std::vector<PreviewUnit> units;
  QStringList refusals;  // reasons nothing at all may be written (an address held by another unit)

  int writableUnits() const {
    int n = 0;
    for (const PreviewUnit& u : units) n += u.writable() ? 1 : 0;
    return n;
  }
};

}  // namespace veltra::fleet_window
