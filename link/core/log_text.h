#pragma once
// The one rule for showing a unit's bytes as text on one line, in the
// windows, on the command line and in the simulated unit's log: control bytes
// (C0 below 0x20, DEL, and C1 from 0x80 to 0x9F) become \xNN, so a unit can
// neither split a line nor shift its columns nor move a terminal's cursor.
// Other bytes are kept as they are.
#include <string>
#include <string_view>

namespace veltra::link {

constexpr bool is_control_byte(unsigned char b) { return b < 0x20 || (b >= 0x7F && b <= 0x9F); }

std::string escape_control_bytes(std::string_view text);

}  // namespace veltra::link
