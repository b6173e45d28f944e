/*
 * Converts MAC and IPv4 values between bytes and the text the operator sees. parse_mac reads each
 * two-character group through hex_to_int, so a malformed group raises ConversionError. parse_ipv4
 * instead reports bad text as an empty optional.
 */
#include "link/core/hex.h"

#include <charconv>
#include <cstdio>

namespace veltra::link {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void not_an_integer(std::string_view text) {
  std::string message("'$");
  message.append(text);
  message.append("' is not a valid integer value");
  throw ConversionError(message);
}

}  // namespace

int hex_to_int(std::string_view text) {
  // Empty and over-long texts are refused before any digit is read, with the same message as a bad
  // digit.
  if (text.empty() || text.size() > 8) not_an_integer(text);
  unsigned value = 0;
  for (char c : text) {
    const int d = hex_digit(c);
    if (d < 0) not_an_integer(text);
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<int>(value);
}

std::string format_mac(const Mac& mac) {
  char out[18];
  // 18 bytes hold the 17 characters plus the terminating null.
  std::snprintf(out, sizeof out, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return out;
}

Mac parse_mac(std::string_view text) {
  Mac mac{};
  for (std::size_t g = 0; g < mac.size(); ++g) {
    const std::size_t pos = g * 3;  // 0-based start of groups 1, 4, 7, ...
    // The characters between groups are never checked, so any separator is accepted. A text too
    // short to reach a group gives an empty group, which hex_to_int refuses; a group cut to one
    // character, as in "00-1A-2", is read as that single digit.
    const std::string_view group = pos < text.size() ? text.substr(pos, 2) : std::string_view{};
    mac[g] = static_cast<std::uint8_t>(hex_to_int(group) & 0xFF);
  }
  return mac;
}

std::string format_ipv4(const Ipv4& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

std::optional<Ipv4> parse_ipv4(std::string_view text) {
  Ipv4 out{};
  std::size_t part = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (part < 4) {
    unsigned v = 0;
    const char* start = p;
    auto [next, ec] = std::from_chars(p, end, v);
    // A part must start with a digit, since from_chars takes no sign or blank, and must fit 0 to
    // 255 in at most three digits; "256" and an empty part both give nullopt.
    if (ec != std::errc{} || next == start || next - start > 3 || v > 255) return std::nullopt;
    // "010" is 8 to the system's resolver and 10 to a person: neither is safe to guess.
    if (*start == '0' && next - start > 1) return std::nullopt;
    out[part++] = static_cast<std::uint8_t>(v);
    p = next;
    // Only the first three parts must be followed by a dot. A trailing dot, as in "1.2.3.4.", is
    // refused by the end check below.
    if (part < 4) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
  }
  if (p != end) return std::nullopt;
  return out;
}

}  // namespace veltra::link
