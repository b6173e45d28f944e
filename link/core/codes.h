#pragma once
// The one-byte codes of the unit protocol; the settings they name and
// everything about each setting are in the settings table.
#include <cstdint>
#include <string_view>

#include "link/core/settings_table.h"

namespace veltra::link {

inline constexpr std::uint16_t kUnitPort = 33334;

// The protocol name of any known code ("DHCP", "UNIT_QUERY", ...), or empty.
std::string_view code_name(std::uint8_t code);

}  // namespace veltra::link
