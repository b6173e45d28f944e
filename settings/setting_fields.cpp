// Which control shows which setting. The layout file names each field's
// setting by its key (the dynamic property "setting"); the settings table
// says what kind of value it is, where the value lives in UnitSettings and
// how it travels. A reply goes into the field of the setting it carries, and
// a write command is built from the field as it is now.
#include <QCheckBox>
#include <QLineEdit>

#include "fleet/audit/audit_log.h"
#include "link/core/hex.h"
#include "link/core/unit_settings.h"
#include "link/net/latin1.h"
#include "settings/unit_settings_dialog.h"
#include "ui/ipv4_edit.h"
#include "ui/setting_fields.h"

namespace veltra::settings {
using link::Setting;
using link::ValueKind;

void UnitSettingsDialog::bindFields() {
  fields_ = ui::bindSettingFields(*this, "unit settings dialog", [](const Setting&) { return true; });
}

QWidget* UnitSettingsDialog::fieldOf(const Setting& setting) const { return ui::fieldOf(fields_, setting); }

void UnitSettingsDialog::applyReply(const link::DecodedReply& reply) {
  if (const auto* ack = std::get_if<link::BlockAckReply>(&reply)) {
    ackedBlock_ = ack->block;
    return;
  }
  const Setting* setting = link::reply_setting(reply);
  link::UnitSettings values;
  if (setting && link::apply_reply(values, reply)) {
    showValue(*setting, values);
    link::apply_reply(lastRead_, reply);
    answered_[setting->load_position - 1u] = true;
  }
}

void UnitSettingsDialog::showValue(const Setting& setting, const link::UnitSettings& values) {
  QWidget* field = fieldOf(setting);
  switch (setting.kind) {
    case ValueKind::Flag: static_cast<QCheckBox*>(field)->setChecked(values.*setting.flag); break;
    case ValueKind::Address: static_cast<ui::Ipv4Edit*>(field)->setOctets(values.*setting.address); break;
    case ValueKind::MacAddress:
      static_cast<QLineEdit*>(field)->setText(QString::fromStdString(link::format_mac(values.*setting.mac)));
      break;
    // Not cut to the typing limit: the reply may hold one character more.
    case ValueKind::Text: static_cast<QLineEdit*>(field)->setText(net::from_latin1(values.*setting.text)); break;
  }
}

link::UnitSettings UnitSettingsDialog::fieldValue(const Setting& setting) const {
  QWidget* field = fieldOf(setting);
  link::UnitSettings values;
  switch (setting.kind) {
    case ValueKind::Flag: values.*setting.flag = static_cast<QCheckBox*>(field)->isChecked(); break;
    case ValueKind::Address: values.*setting.address = static_cast<ui::Ipv4Edit*>(field)->octets(); break;
    case ValueKind::MacAddress: {
      // The masked text with its dashes, an unfilled position read as a
      // blank, which the hexadecimal conversion refuses.
      QString text = static_cast<QLineEdit*>(field)->displayText();
      text.replace(QLatin1Char('_'), QLatin1Char(' '));
      values.*setting.mac = link::parse_mac(net::to_latin1(text));
      break;
    }
    case ValueKind::Text: values.*setting.text = net::to_latin1(static_cast<QLineEdit*>(field)->text()); break;
  }
  return values;
}

Result<link::Bytes> UnitSettingsDialog::auditedWriteCommand(fleet::AuditLog& audit, const Setting& setting) const {
  const link::UnitSettings values = fieldValue(setting);
  const bool read = answered_[setting.load_position - 1u];
  fleet::AuditedUnit unit{targetAddress.toStdString(), std::nullopt};
  if (answered_[link::find_setting(link::Code::MAC)->load_position - 1u]) unit.mac = lastRead_.mac;
  if (auto recorded = audit.record_write(unit, setting, read ? &lastRead_ : nullptr, values); !recorded)
    return fail(recorded.error());
  return link::setting_datagram(values, setting);
}

}  // namespace veltra::settings
