#include "link/core/unit_settings.h"

#include <stdexcept>

#include "link/core/requests.h"

namespace veltra::link {

bool apply_reply(UnitSettings& s, const DecodedReply& reply) {
  if (const auto* f = std::get_if<FlagReply>(&reply)) {
    s.*find_setting(f->setting)->flag = f->on;
  } else if (const auto* a = std::get_if<Ipv4Reply>(&reply)) {
    s.*find_setting(a->setting)->address = a->address;
  } else if (const auto* m = std::get_if<MacReply>(&reply)) {
    s.*find_setting(Code::MAC)->mac = m->mac;
  } else if (const auto* t = std::get_if<TextReply>(&reply)) {
    s.*find_setting(t->setting)->text = t->text;
  } else {
    return false;
  }
  return true;
}

Bytes setting_datagram(const UnitSettings& s, const Setting& setting) {
  switch (setting.kind) {
    case ValueKind::Flag: return write_flag(setting.code, s.*setting.flag);
    case ValueKind::Address: return write_ipv4(setting.code, s.*setting.address);
    case ValueKind::MacAddress: return write_mac(s.*setting.mac);
    case ValueKind::Text: return write_text(setting.code, s.*setting.text);
  }
  return {};
}

Bytes setting_reply(const UnitSettings& settings, Code setting) {
  const Setting* row = find_setting(setting);
  if (!row) throw std::invalid_argument("not a setting code");
  return setting_datagram(settings, *row);
}

Bytes write_command(const UnitSettings& settings, Code setting) {
  const Setting* row = find_setting(setting);
  if (!row) throw std::invalid_argument("not a setting code");
  if (!row->writable()) throw std::invalid_argument(std::string(row->key) + " is read-only");
  return setting_datagram(settings, *row);
}

std::vector<Bytes> write_commands(const UnitSettings& settings) {
  std::vector<Bytes> out;
  for (const Setting& s : settings_in_write_order()) out.push_back(setting_datagram(settings, s));
  return out;
}

}  // namespace veltra::link
