/*
 * Moves values between UnitSettings and datagrams through the settings table's member pointers.
 * reply_setting maps a decoded reply to its row, and apply_reply stores the value through that
 * row's member. setting_datagram reads a value back out into a datagram, and write_command first
 * checks that the code names a writable row.
 */
#include "link/core/unit_settings.h"

#include <stdexcept>

#include "link/core/requests.h"

namespace veltra::link {

const Setting* reply_setting(const DecodedReply& reply) {
  if (const auto* f = std::get_if<FlagReply>(&reply)) return find_setting(f->setting);
  if (const auto* a = std::get_if<Ipv4Reply>(&reply)) return find_setting(a->setting);
  // MacReply holds no code, so the MAC row is looked up by its fixed code.
  if (std::holds_alternative<MacReply>(reply)) return find_setting(Code::MAC);
  if (const auto* t = std::get_if<TextReply>(&reply)) return find_setting(t->setting);
  return nullptr;
}

bool apply_reply(UnitSettings& s, const DecodedReply& reply) {
  const Setting* setting = reply_setting(reply);
  if (!setting) return false;
  if (const auto* f = std::get_if<FlagReply>(&reply)) {
    // The table check at compile time ensures that the row's member of the reply's kind is the one
    // set.
    s.*setting->flag = f->on;
  } else if (const auto* a = std::get_if<Ipv4Reply>(&reply)) {
    s.*setting->address = a->address;
  } else if (const auto* m = std::get_if<MacReply>(&reply)) {
    s.*setting->mac = m->mac;
  } else if (const auto* t = std::get_if<TextReply>(&reply)) {
    s.*setting->text = t->text;
  }
  return true;
}

Bytes setting_datagram(const UnitSettings& s, const Setting& setting) {
  switch (setting.kind) {
    // Each case uses the one member pointer that the row's kind sets.
    case ValueKind::Flag: return write_flag(setting.code, s.*setting.flag);
    case ValueKind::Address: return write_ipv4(setting.code, s.*setting.address);
    case ValueKind::MacAddress: return write_mac(s.*setting.mac);
    case ValueKind::Text: return write_text(setting.code, s.*setting.text);
  }
  return {};
}

Bytes write_command(const UnitSettings& settings, Code setting) {
  const Setting* row = find_setting(setting);
  if (!row) throw std::invalid_argument("not a setting code");
  // Read-only rows have write position 0; in the table that is only DYNAMIC_IP.
  if (!row->writable()) throw std::invalid_argument(std::string(row->key) + " is read-only");
  return setting_datagram(settings, *row);
}

}  // namespace veltra::link
