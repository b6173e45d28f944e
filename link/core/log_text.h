#pragma once
// Making unit-supplied text safe for a one-line, tab-separated log.
#include <string>
#include <string_view>

namespace veltra::link {

// Bytes below 0x20 and 0x7F become \xNN, so a unit cannot split a log line or
// shift its columns. Other bytes are kept as they are.
std::string escape_control_bytes(std::string_view text);

}  // namespace veltra::link
