#include "link/core/unit_settings.h"

#include <stdexcept>

#include "link/core/requests.h"

namespace veltra::link {
namespace {

template <class S>
auto* flag_of(S& s, Code c) {
  using P = decltype(&s.dhcp);
  switch (c) {
    case Code::DHCP: return &s.dhcp;
    case Code::NTP: return &s.ntp;
    case Code::NTP_STATIC: return &s.ntp_static;
    default: return P{nullptr};
  }
}

template <class S>
auto* ipv4_of(S& s, Code c) {
  using P = decltype(&s.gateway);
  switch (c) {
    case Code::GATEWAY: return &s.gateway;
    case Code::NETMASK: return &s.netmask;
    case Code::STATIC_IP: return &s.static_ip;
    case Code::NTP_SERVER: return &s.ntp_server;
    case Code::DYNAMIC_IP: return &s.dynamic_ip;
    default: return P{nullptr};
  }
}

template <class S>
auto* text_of(S& s, Code c) {
  using P = decltype(&s.hostname);
  switch (c) {
    case Code::HOSTNAME: return &s.hostname;
    case Code::MAIL_NAME: return &s.mail_name;
    case Code::MAIL_PASS: return &s.mail_pass;
    case Code::MAIL_SMTP: return &s.mail_smtp;
    case Code::MAIL_RCPT: return &s.mail_rcpt;
    default: return P{nullptr};
  }
}

}  // namespace

bool apply_reply(UnitSettings& s, const DecodedReply& reply) {
  if (auto* f = std::get_if<FlagReply>(&reply)) {
    *flag_of(s, f->setting) = f->on;
  } else if (auto* a = std::get_if<Ipv4Reply>(&reply)) {
    *ipv4_of(s, a->setting) = a->address;
  } else if (auto* m = std::get_if<MacReply>(&reply)) {
    s.mac = m->mac;
  } else if (auto* t = std::get_if<TextReply>(&reply)) {
    *text_of(s, t->setting) = t->text;
  } else {
    return false;
  }
  return true;
}

Bytes setting_reply(const UnitSettings& settings, Code setting) {
  if (auto* f = flag_of(settings, setting)) return write_flag(setting, *f);
  if (auto* a = ipv4_of(settings, setting)) return write_ipv4(setting, *a);
  if (setting == Code::MAC) return write_mac(settings.mac);
  if (auto* t = text_of(settings, setting)) return write_text(setting, *t);
  throw std::invalid_argument("not a setting code");
}

Bytes write_command(const UnitSettings& settings, Code setting) {
  if (setting == Code::DYNAMIC_IP) throw std::invalid_argument("DYNAMIC_IP is read-only");
  return setting_reply(settings, setting);
}

std::vector<Bytes> write_commands(const UnitSettings& settings) {
  std::vector<Bytes> out;
  for (const auto& info : settings_in_write_order()) out.push_back(write_command(settings, info.code));
  return out;
}

}  // namespace veltra::link
