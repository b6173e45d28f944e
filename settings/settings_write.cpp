// "Set Target" and the NTP server list of the settings dialog.
#include <QApplication>
#include <QScopeGuard>

#include "fleet/audit/audit_log.h"
#include "link/core/requests.h"
#include "link/net/host_lookup.h"
#include "link/net/settings_exchange.h"
#include "settings/unit_settings_dialog.h"
#include "ui/field_colour.h"
#include "ui/ipv4_edit.h"
#include "ui/message_box.h"
#include "ui_unit_settings_dialog.h"

namespace veltra::settings {

std::array<UnitSettingsDialog::AddressField, 4> UnitSettingsDialog::writtenAddressFields() const {
  return {{{ui_->staticIpEdit, ui_->staticIpLabel},
           {ui_->netmaskEdit, ui_->netmaskLabel},
           {ui_->gatewayEdit, ui_->gatewayLabel},
           {ui_->ntpServerEdit, ui_->ntpServerLabel}}};
}

bool UnitSettingsDialog::addressesComplete() {
  QStringList incomplete;
  for (const AddressField& field : writtenAddressFields()) {
    const bool complete = field.edit->isComplete();
    ui::setFieldColour(field.edit, complete ? Qt::white : Qt::red);
    if (!complete) incomplete << field.caption->text();
  }
  if (incomplete.isEmpty()) return true;
  ui::showMessage(this, QStringLiteral("Abort! Incomplete IP address in %1: enter four numbers from 0 to 255.")
                            .arg(incomplete.join(QStringLiteral(", "))));
  return false;
}

void UnitSettingsDialog::onSetTargetClicked() {
  // Read with its blanks as 0, a half-typed address would move the unit
  // elsewhere: all are checked before the first command goes out.
  if (!addressesComplete()) return;
  // Every write command is recorded in the audit log before it goes out:
  // without a log to record in, none goes.
  auto audit = fleet::AuditLog::open(fleet::AuditLog::default_path(), "veltra-setup");
  if (!audit) {
    ui::showMessage(this, QStringLiteral("Abort! %1; nothing was sent.").arg(QString::fromStdString(audit.error())));
    return;
  }
  Result<std::size_t> sent = 0u;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto normalCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Each command is built from its control only when its turn comes: a MAC
    // that does not convert stops the set after the host name.
    const auto order = link::settings_in_write_order();
    sent = net::send_write_commands(host_->client(), targetAddress, order.size(),
                                    [&](std::size_t i) { return auditedWriteCommand(**audit, order[i]); });
  }
  // A command the log did not take stops the set there, in the error box
  // like any other error of the handler, and the edits stay for another try.
  if (!sent) {
    ui::showError(this, QString::fromUtf8(sent.error()));
    return;
  }
  reject();
}

void UnitSettingsDialog::onNtpServerChosen() {
  if (ui_->ntpServerList->currentIndex() <= 0) return;  // "select stat NTP", or no entry
  // A failed lookup changes nothing and says nothing.
  if (const auto address = net::resolve_ipv4(ui_->ntpServerList->currentText())) {
    ui_->ntpServerEdit->setOctets(*address);
  }
}

}  // namespace veltra::settings
