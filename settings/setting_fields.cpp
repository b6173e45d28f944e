// Which control shows which setting: a reply goes into the control of the
// setting it carries, and a write command is built from that control.
#include <QCheckBox>
#include <QLineEdit>
#include <stdexcept>

#include "link/core/hex.h"
#include "link/core/requests.h"
#include "link/net/latin1.h"
#include "settings/unit_settings_dialog.h"
#include "ui/ipv4_edit.h"
#include "ui_unit_settings_dialog.h"

using namespace veltra;
using link::Code;

QCheckBox* UnitSettingsDialog::checkBoxFor(Code setting) const {
  switch (setting) {
    case Code::DHCP: return ui_->dhcpCheck;
    case Code::NTP: return ui_->ntpCheck;
    case Code::NTP_STATIC: return ui_->ntpStaticCheck;
    default: return nullptr;
  }
}

ui::Ipv4Edit* UnitSettingsDialog::addressEditFor(Code setting) const {
  switch (setting) {
    case Code::GATEWAY: return ui_->gatewayEdit;
    case Code::NETMASK: return ui_->netmaskEdit;
    case Code::STATIC_IP: return ui_->staticIpEdit;
    case Code::NTP_SERVER: return ui_->ntpServerEdit;
    case Code::DYNAMIC_IP: return ui_->dynamicIpEdit;
    default: return nullptr;
  }
}

QLineEdit* UnitSettingsDialog::textEditFor(Code setting) const {
  switch (setting) {
    case Code::HOSTNAME: return ui_->hostnameEdit;
    case Code::MAIL_NAME: return ui_->mailNameEdit;
    case Code::MAIL_PASS: return ui_->mailPassEdit;
    case Code::MAIL_SMTP: return ui_->mailSmtpEdit;
    case Code::MAIL_RCPT: return ui_->mailRcptEdit;
    default: return nullptr;
  }
}

void UnitSettingsDialog::applyReply(const link::DecodedReply& reply) {
  if (const auto* flag = std::get_if<link::FlagReply>(&reply)) {
    if (QCheckBox* box = checkBoxFor(flag->setting)) box->setChecked(flag->on);
  } else if (const auto* address = std::get_if<link::Ipv4Reply>(&reply)) {
    if (ui::Ipv4Edit* edit = addressEditFor(address->setting)) edit->setOctets(address->address);
  } else if (const auto* mac = std::get_if<link::MacReply>(&reply)) {
    ui_->macEdit->setText(QString::fromStdString(link::format_mac(mac->mac)));
  } else if (const auto* text = std::get_if<link::TextReply>(&reply)) {
    // Not cut to the typing limit: the reply may hold one character more.
    if (QLineEdit* edit = textEditFor(text->setting)) edit->setText(net::from_latin1(text->text));
  } else if (const auto* ack = std::get_if<link::BlockAckReply>(&reply)) {
    ackedBlock = ack->block;
  }
}

link::Bytes UnitSettingsDialog::writeCommand(Code setting) const {
  if (QCheckBox* box = checkBoxFor(setting)) return link::write_flag(setting, box->isChecked());
  if (QLineEdit* edit = textEditFor(setting)) return link::write_text(setting, net::to_latin1(edit->text()));
  if (setting == Code::MAC) {
    // The masked text with its dashes, an unfilled position read as a blank,
    // which the hexadecimal conversion refuses.
    QString text = ui_->macEdit->displayText();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return link::write_mac(link::parse_mac(net::to_latin1(text)));
  }
  if (setting != Code::DYNAMIC_IP) {
    if (ui::Ipv4Edit* edit = addressEditFor(setting)) return link::write_ipv4(setting, edit->octets());
  }
  throw std::invalid_argument("no write command for this setting");
}
