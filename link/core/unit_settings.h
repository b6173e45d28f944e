#pragma once
// The fourteen settings of one unit (UnitSettings, in the settings table) as
// they travel: filled from replies, answered and written as datagrams.
#include "link/core/bytes.h"
#include "link/core/reply.h"
#include "link/core/settings_table.h"

namespace veltra::link {

// The setting whose value a reply carries; null for a reply that carries none.
const Setting* reply_setting(const DecodedReply& reply);

// Puts a decoded setting reply into the matching value; false for any reply
// that carries no setting.
bool apply_reply(UnitSettings& settings, const DecodedReply& reply);

// The datagram that carries a setting's value: its header with the setting
// code, then the value. A unit's reply and a write command look alike.
Bytes setting_datagram(const UnitSettings& settings, const Setting& setting);

// One write command for a writable setting; DYNAMIC_IP has none.
Bytes write_command(const UnitSettings& settings, Code setting);

}  // namespace veltra::link
