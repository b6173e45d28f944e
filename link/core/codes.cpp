#include "link/core/codes.h"

#include <array>

namespace veltra::link {
namespace {

constexpr SettingInfo flag(Code c, std::string_view n) { return {c, n, ValueKind::Flag, 0, 0, true}; }
constexpr SettingInfo ip(Code c, std::string_view n, bool w = true) { return {c, n, ValueKind::Address, 0, 0, w}; }
constexpr SettingInfo text(Code c, std::string_view n, std::uint8_t bound, std::uint8_t limit) {
  return {c, n, ValueKind::Text, bound, limit, true};
}

constexpr std::array<SettingInfo, 14> kLoadOrder{{
    flag(Code::DHCP, "DHCP"),
    flag(Code::NTP, "NTP"),
    flag(Code::NTP_STATIC, "NTP_STATIC"),
    text(Code::HOSTNAME, "HOSTNAME", 16, 12),
    ip(Code::GATEWAY, "GATEWAY"),
    ip(Code::NETMASK, "NETMASK"),
    ip(Code::STATIC_IP, "STATIC_IP"),
    ip(Code::DYNAMIC_IP, "DYNAMIC_IP", false),
    {Code::MAC, "MAC", ValueKind::MacAddress, 0, 0, true},
    ip(Code::NTP_SERVER, "NTP_SERVER"),
    text(Code::MAIL_NAME, "MAIL_NAME", 34, 30),
    text(Code::MAIL_PASS, "MAIL_PASS", 19, 15),
    text(Code::MAIL_SMTP, "MAIL_SMTP", 24, 20),
    text(Code::MAIL_RCPT, "MAIL_RCPT", 34, 30),
}};

constexpr std::array<SettingInfo, 13> kWriteOrder{{
    kLoadOrder[0],   // DHCP
    kLoadOrder[1],   // NTP
    kLoadOrder[2],   // NTP_STATIC
    kLoadOrder[3],   // HOSTNAME
    kLoadOrder[8],   // MAC
    kLoadOrder[4],   // GATEWAY
    kLoadOrder[5],   // NETMASK
    kLoadOrder[6],   // STATIC_IP
    kLoadOrder[9],   // NTP_SERVER
    kLoadOrder[10],  // MAIL_NAME
    kLoadOrder[11],  // MAIL_PASS
    kLoadOrder[12],  // MAIL_SMTP
    kLoadOrder[13],  // MAIL_RCPT
}};

}  // namespace

std::span<const SettingInfo> settings_in_load_order() { return kLoadOrder; }
std::span<const SettingInfo> settings_in_write_order() { return kWriteOrder; }

std::optional<SettingInfo> setting_info(std::uint8_t code) {
  for (const auto& s : kLoadOrder)
    if (byte_of(s.code) == code) return s;
  return std::nullopt;
}

std::optional<SettingInfo> setting_by_name(std::string_view name) {
  for (const auto& s : kLoadOrder)
    if (s.name == name) return s;
  return std::nullopt;
}

std::string_view code_name(std::uint8_t code) {
  if (auto s = setting_info(code)) return s->name;
  if (code == byte_of(Code::UNIT_QUERY)) return "UNIT_QUERY";
  if (code == byte_of(Code::BLOCK_ACK)) return "BLOCK_ACK";
  return {};
}

}  // namespace veltra::link
