#pragma once
// Text conversions for MAC and IPv4 values as the operator sees them.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "link/core/bytes.h"

namespace veltra::link {

// Raised when a text is not a number; what() is the message shown to the operator.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "$" + text read as a hexadecimal number, digits in either case. Anything else
// (a blank, a letter past F, an empty text) raises
// "'$<text>' is not a valid integer value".
int hex_to_int(std::string_view text);

// Six groups of two upper-case hex digits joined by "-": 00-1A-2B-3C-4D-5E.
std::string format_mac(const Mac& mac);
// The 17-character masked form: groups at positions 1, 4, 7, 10, 13, 16.
// Each group goes through hex_to_int and its low byte is kept.
Mac parse_mac(std::string_view text);

std::string format_ipv4(const Ipv4& address);
// Strict dotted decimal: four parts 0 to 255, none with a leading zero.
std::optional<Ipv4> parse_ipv4(std::string_view text);

}  // namespace veltra::link
