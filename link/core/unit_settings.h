#pragma once
// The fourteen settings of one unit as plain values, shared by the simulated
// unit, the settings dialog's tests and the command-line tool.
#include <string>
#include <vector>

#include "link/core/bytes.h"
#include "link/core/reply.h"

namespace veltra::link {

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

// Puts a decoded setting reply into the matching value; false for any reply
// that carries no setting.
bool apply_reply(UnitSettings& settings, const DecodedReply& reply);

// The reply a unit sends for a setting, with its value.
Bytes setting_reply(const UnitSettings& settings, Code setting);

// One write command for a writable setting; DYNAMIC_IP has none.
Bytes write_command(const UnitSettings& settings, Code setting);

// The thirteen write commands in the order they are sent.
std::vector<Bytes> write_commands(const UnitSettings& settings);

}  // namespace veltra::link
