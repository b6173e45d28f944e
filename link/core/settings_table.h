#pragma once
// The one table of a unit's fourteen settings. Whatever handles a setting by
// its code reads it here: the reply decoder, the load and write orders, the
// settings dialog's fields, the command line's KEY=VALUE and JSON keys, and
// the simulated unit's state and settings file. A new fact about a setting
// becomes a column here, never a switch over codes elsewhere.
//
// Binding a field to a setting needs nothing but a row: its key names it,
// its kind says which of the four members points into UnitSettings, and
// for a text its typing limit bounds what the operator types:
//
//   for (const link::Setting& s : link::settings_in_load_order())
//     if (s.kind == link::ValueKind::Text) edit(s.key)->setText(values.*s.text);
//
// Plain C++: no Qt, no I/O.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/core/bytes.h"

namespace veltra::link {

// The code byte of a request, write command or reply. A setting's write
// command and reply carry its code; its read request carries the code plus
// kReadOffset. UNIT_QUERY and BLOCK_ACK belong to no setting.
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

inline constexpr std::uint8_t kReadOffset = 100;

constexpr std::uint8_t byte_of(Code c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t read_code(Code setting) { return static_cast<std::uint8_t>(byte_of(setting) + kReadOffset); }

// How a value travels: a flag is one byte (0x01 on), an address four bytes,
// a MAC six, a text its bytes and one 0x00.
enum class ValueKind { Flag, Address, MacAddress, Text };

// The fourteen settings of one unit as plain values.
struct UnitSettings {
  bool dhcp = false;
  bool ntp = false;
  bool ntp_static = false;
  std::string hostname;
  Ipv4 gateway{};
  Ipv4 netmask{};
  Ipv4 static_ip{};
  Mac mac{};
  Ipv4 ntp_server{};
  Ipv4 dynamic_ip{};
  std::string mail_name;
  std::string mail_pass;
  std::string mail_smtp;
  std::string mail_rcpt;

  bool operator==(const UnitSettings&) const = default;
};

// One row of the table.
struct Setting {
  Code code{};
  // The protocol name; also the key on the command line, in JSON documents,
  // in CSV plans and in the simulated unit's settings file.
  std::string_view key;
  ValueKind kind = ValueKind::Flag;
  // Texts only (0 otherwise): the reply index at which reading stops, so a
  // unit's value holds at most reply_bound - 3 bytes; and how many
  // characters the operator may type, which is also the longest text the
  // command line writes.
  std::uint8_t reply_bound = 0;
  std::uint8_t typing_limit = 0;
  // 1-based places in the load (all fourteen are read) and in the write
  // ("Set Target" and the command line); 0: never written (read-only).
  std::uint8_t load_position = 0;
  std::uint8_t write_position = 0;
  // What the settings dialog says while it reads this setting.
  std::string_view load_step;
  // Shown masked unless asked for, and never logged in the clear.
  bool secret = false;
  // The settings that tell one unit from another on a network (1-based, in
  // the order messages name them; 0: not one of them). Copied from one unit
  // onto others they would give duplicate MACs and addresses.
  std::uint8_t identity_rank = 0;
  // Where the value lives in UnitSettings: the member of the row's kind is
  // set, the other three are null.
  bool UnitSettings::*flag = nullptr;
  Ipv4 UnitSettings::*address = nullptr;
  Mac UnitSettings::*mac = nullptr;
  std::string UnitSettings::*text = nullptr;

  constexpr bool writable() const { return write_position != 0; }
  constexpr std::uint8_t read_request_code() const { return read_code(code); }
  // Texts: how many bytes a unit's field holds (what its reply can carry).
  constexpr std::size_t text_capacity() const { return reply_bound > 3 ? reply_bound - 3u : 0u; }
};

namespace table_rows {
// Row makers, so that the table below reads as a table.
struct Places {
  std::uint8_t load;
  std::uint8_t write;
};
constexpr Setting flag(Code c, std::string_view key, bool UnitSettings::*m, Places at, std::string_view step) {
  return {.code = c,
          .key = key,
          .kind = ValueKind::Flag,
          .load_position = at.load,
          .write_position = at.write,
          .load_step = step,
          .flag = m};
}
constexpr Setting address(Code c, std::string_view key, Ipv4 UnitSettings::*m, Places at, std::string_view step) {
  return {.code = c,
          .key = key,
          .kind = ValueKind::Address,
          .load_position = at.load,
          .write_position = at.write,
          .load_step = step,
          .address = m};
}
constexpr Setting mac(Code c, std::string_view key, Mac UnitSettings::*m, Places at, std::string_view step) {
  return {.code = c,
          .key = key,
          .kind = ValueKind::MacAddress,
          .load_position = at.load,
          .write_position = at.write,
          .load_step = step,
          .mac = m};
}
constexpr Setting text(Code c, std::string_view key, std::string UnitSettings::*m, Places at, std::string_view step,
                       std::uint8_t reply_bound, std::uint8_t typing_limit) {
  return {.code = c,
          .key = key,
          .kind = ValueKind::Text,
          .reply_bound = reply_bound,
          .typing_limit = typing_limit,
          .load_position = at.load,
          .write_position = at.write,
          .load_step = step,
          .text = m};
}
constexpr Setting secret(Setting s) { return s.secret = true, s; }
constexpr Setting identity(std::uint8_t rank, Setting s) { return s.identity_rank = rank, s; }
}  // namespace table_rows

// The table, one row per setting, rows in load order.
inline constexpr std::array<Setting, 14> kSettingsTable = [] {
  using namespace table_rows;
  using U = UnitSettings;
  // clang-format off
  return std::array<Setting, 14>{{
    //           code              key           value             {load, write}  step text
    flag(        Code::DHCP,       "DHCP",       &U::dhcp,         {1, 1},   "now loading DHCP on/off"),
    flag(        Code::NTP,        "NTP",        &U::ntp,          {2, 2},   "now loading NTP on/off"),
    flag(        Code::NTP_STATIC, "NTP_STATIC", &U::ntp_static,   {3, 3},   "now loading NTP stat on/off"),
    identity(3, text(Code::HOSTNAME, "HOSTNAME", &U::hostname,     {4, 4},   "now loading Hostname", 16, 12)),
    address(     Code::GATEWAY,    "GATEWAY",    &U::gateway,      {5, 6},   "now loading Gateway"),
    address(     Code::NETMASK,    "NETMASK",    &U::netmask,      {6, 7},   "now loading Mask"),
    identity(2, address(Code::STATIC_IP, "STATIC_IP", &U::static_ip, {7, 8}, "now loading STAT IP Address")),
    address(     Code::DYNAMIC_IP, "DYNAMIC_IP", &U::dynamic_ip,   {8, 0},   "now loading DYN IP Address"),
    identity(1, mac(Code::MAC,     "MAC",        &U::mac,          {9, 5},   "now loading MAC")),
    address(     Code::NTP_SERVER, "NTP_SERVER", &U::ntp_server,   {10, 9},  "now loading NTP Server"),
    //           code              key           value             {load, write}  step text    reply bound, typing limit
    text(        Code::MAIL_NAME,  "MAIL_NAME",  &U::mail_name,    {11, 10}, "now loading eMail Name", 34, 30),
    secret(text( Code::MAIL_PASS,  "MAIL_PASS",  &U::mail_pass,    {12, 11}, "now loading eMail Pass", 19, 15)),
    text(        Code::MAIL_SMTP,  "MAIL_SMTP",  &U::mail_smtp,    {13, 12}, "now loading SMTP", 24, 20),
    text(        Code::MAIL_RCPT,  "MAIL_RCPT",  &U::mail_rcpt,    {14, 13}, "now loading Recipient", 34, 30),
  }};
  // clang-format on
}();

// The fourteen settings in the order they are read.
constexpr std::span<const Setting> settings_in_load_order() { return kSettingsTable; }

// The thirteen writable settings in the order they are written.
inline constexpr std::array<Setting, 13> kWriteOrder = [] {
  std::array<Setting, 13> out{};
  for (const Setting& s : kSettingsTable)
    if (s.writable()) out[s.write_position - 1u] = s;
  return out;
}();
constexpr std::span<const Setting> settings_in_write_order() { return kWriteOrder; }

// The row of a setting code (not a read request code); null for any other
// byte. The rows live as long as the program, so a field may keep one.
constexpr const Setting* find_setting(std::uint8_t code) {
  for (const Setting& s : kSettingsTable)
    if (byte_of(s.code) == code) return &s;
  return nullptr;
}
constexpr const Setting* find_setting(Code code) { return find_setting(byte_of(code)); }

// The row whose key is exactly this text ("HOSTNAME"); null for none.
constexpr const Setting* find_setting_by_key(std::string_view key) {
  for (const Setting& s : kSettingsTable)
    if (s.key == key) return &s;
  return nullptr;
}

// The identity settings, in the order messages name them.
inline constexpr std::array<Setting, 3> kIdentitySettings = [] {
  std::array<Setting, 3> out{};
  for (const Setting& s : kSettingsTable)
    if (s.identity_rank != 0) out[s.identity_rank - 1u] = s;
  return out;
}();

}  // namespace veltra::link
