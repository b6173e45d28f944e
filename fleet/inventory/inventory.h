#pragma once
// An inventory: every unit found, keyed by its MAC, with where it answered,
// what it answered and its settings (never the mail password), and when it
// was last seen. It is also what is remembered between runs.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "fleet/run/fleet_run.h"
#include "link/net/discovery.h"
#include "link/net/settings_exchange.h"

namespace veltra::fleet {

struct InventoryUnit {
  QString key;             // identity between runs; see assign_keys
  QString mac;             // "00-1A-2B-3C-4D-5E"; empty when the unit did not say
  QString address;         // the address it answered from
  QString interface_name;  // the adapter whose network holds it; empty when none
  QString answer;          // its presence answer, each byte as the character of that number
  QJsonObject settings;    // the settings it answered for, by key, as export writes them; no password
  // Settings it did not answer for; where an earlier run read them, their
  // values are those last read (not confirmed now).
  QStringList missing;
  // Values this program's writes gave the unit since an inventory last read
  // it (set, import, the window's Apply), by key: taken addresses for the
  // next address plan, while settings stays what was seen.
  QJsonObject given;
  bool read = false;   // its settings were read (all or some)
  bool online = true;  // answered in the run that made this record
  // Asked in this run; a remembered unit the run did not look for is kept as
  // it was and said to be not asked (not kept in the remembered file).
  bool asked = true;
  QDateTime last_seen;  // UTC, its latest answer

  // A value among the settings as text ("" when not read).
  QString setting(const char* name) const;
};

struct Inventory {
  QDateTime time;  // UTC, when the run that made it ended
  std::vector<InventoryUnit> units;
};

// Keys every unit by its MAC; where one MAC answers from several addresses,
// or no MAC was read, the address takes part in the key.
void assign_keys(std::vector<InventoryUnit>& units);

// The record of one unit as found and read.
InventoryUnit inventory_unit(const net::Responder& found, const net::SettingsRead* read, const QDateTime& seen);

// Reads the settings of every unit found, run as options say (a unit at a
// time per worker, each read asked up to attempts times). Units come back in
// the order found, keyed.
std::vector<InventoryUnit> take_inventory(const std::vector<net::Responder>& found, const RunOptions& options,
                                          int attempts, const RunEvents& events,
                                          const std::function<bool()>& external_stop);

// The JSON of one unit as remembered, and back; nothing when the object is
// not a unit's record.
QJsonObject unit_json(const InventoryUnit& unit);
std::optional<InventoryUnit> unit_from_json(const QJsonObject& object);

}  // namespace veltra::fleet
