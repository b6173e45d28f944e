#pragma once
// The one-byte codes of the unit protocol and what each setting looks like.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace veltra::link {

inline constexpr std::uint16_t UNIT_PORT = 33334;

// Setting codes are written as-is; a read request adds 100; a reply carries the
// setting code itself.
enum class Code : std::uint8_t {
  DHCP = 1,
  NTP = 2,
  HOSTNAME = 3,
  GATEWAY = 10,
  NETMASK = 11,
  STATIC_IP = 12,
  MAC = 13,
  NTP_SERVER = 14,
  DYNAMIC_IP = 15,
  NTP_STATIC = 16,
  MAIL_NAME = 20,
  MAIL_PASS = 21,
  MAIL_SMTP = 22,
  MAIL_RCPT = 23,
  UNIT_QUERY = 200,
  BLOCK_ACK = 255,
};

inline constexpr std::uint8_t READ_OFFSET = 100;

constexpr std::uint8_t byte_of(Code c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t read_code(Code setting) {
  return static_cast<std::uint8_t>(byte_of(setting) + READ_OFFSET);
}

enum class ValueKind { Flag, Address, MacAddress, Text };

struct SettingInfo {
  Code code;
  std::string_view name;
  ValueKind kind;
  // Text only: the reply index at which reading stops (the value holds at most
  // bound - 3 bytes), and how many characters the operator may type.
  std::uint8_t text_bound;
  std::uint8_t text_limit;
  bool writable;
};

// The fourteen settings, in the order the settings dialog reads them.
std::span<const SettingInfo> settings_in_load_order();
// The thirteen writable settings, in the order they are written.
std::span<const SettingInfo> settings_in_write_order();

std::optional<SettingInfo> setting_info(std::uint8_t code);
std::optional<SettingInfo> setting_by_name(std::string_view name);

// The protocol name of any known code ("DHCP", "UNIT_QUERY", ...), or empty.
std::string_view code_name(std::uint8_t code);

}  // namespace veltra::link
