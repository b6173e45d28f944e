#pragma once
// Where one unit of a fleet run stands, reported as it moves on, so that a
// window can show every unit's state while the run goes on.
#include <QMetaType>
#include <cstddef>
#include <optional>
#include <string>

#include "fleet/unit/unit_verdict.h"
#include "link/core/bytes.h"

namespace veltra::fleet {

enum class UnitPhase {
  Waiting,    // not started yet (every unit, as the run begins)
  Reading,    // its settings are being read
  Writing,    // write commands going out: done of total sent
  Uploading,  // a file going out: percent acknowledged
  Finished,   // verdict says how it ended (done, failed with its reason, silent, skipped)
};

struct UnitProgress {
  std::size_t index = 0;  // the unit's place in the run's host list
  std::string host = {};  // as the host list gives it
  UnitPhase phase = UnitPhase::Waiting;
  int done = 0;              // Writing: commands sent
  int total = 0;             // Writing: commands in all
  int percent = 0;           // Uploading
  UnitVerdict verdict = {};  // Finished
  // Finished: the MAC the unit answered with in this run, else the one it
  // was expected to have; nothing when neither is known.
  std::optional<link::Mac> mac = {};
};

}  // namespace veltra::fleet

Q_DECLARE_METATYPE(veltra::fleet::UnitProgress)
