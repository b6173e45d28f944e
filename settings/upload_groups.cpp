// The dialog's two upload groups: choosing a file and sending it. The upload
// itself is the core loop in link/net, which reads the unit's
// acknowledgements; the dialog only supplies its hooks (pumping, the bar, the
// fields) and shows the outcome.
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <utility>
#include <vector>

#include "link/net/uploader.h"
#include "settings/unit_settings_dialog.h"
#include "ui/guarded.h"
#include "ui/message_box.h"
#include "ui_unit_settings_dialog.h"

namespace veltra::settings {

namespace {

ui::FileDialogRequest openOne(const char* filter) {
  // Both pickers add "bin" to a name typed without an extension.
  return {ui::FileDialogRequest::Mode::OpenOne, QString::fromLatin1(filter), QStringLiteral("bin"), false};
}

}  // namespace

void UnitSettingsDialog::connectUploadGroups() {
  systemFilePicker_ = openOne("BIN Systemdata (*.bin)");
  webFilePicker_ = openOne("Webserver File (*.wsf)");
  for (const UploadGroup& group : {systemUpload(), webUpload()}) {
    connect(group.open, &QPushButton::clicked, this, [this, group] { ui::guarded(this, [&] { chooseFile(group); }); });
    connect(group.send, &QPushButton::clicked, this, [this, group] { ui::guarded(this, [&] { upload(group); }); });
  }
  connect(closeTimer_, &QTimer::timeout, this, [this] { onCloseTimer(); });
}

UnitSettingsDialog::UploadGroup UnitSettingsDialog::systemUpload() const {
  return {ui_->openSystemFileButton, ui_->systemFileEdit, ui_->sendSystemFileButton,
          ui_->systemProgress,       &systemFilePicker_,  &link::kSystemUpload};
}

UnitSettingsDialog::UploadGroup UnitSettingsDialog::webUpload() const {
  return {ui_->openWebFileButton, ui_->webFileEdit, ui_->sendWebFileButton,
          ui_->webProgress,       &webFilePicker_,  &link::kWebUpload};
}

void UnitSettingsDialog::onCloseTimer() {
  closeTimer_->stop();
  close();
}

void UnitSettingsDialog::chooseFile(const UploadGroup& group) {
  const QStringList chosen = ui::runFileDialog(this, *group.picker);
  if (chosen.isEmpty()) return;
  group.edit->setText(chosen.front());
  group.send->show();
  group.bar->setValue(0);
  group.bar->show();
}

void UnitSettingsDialog::upload(const UploadGroup& group) {
  if (!host_ || uploading_) return;
  uploading_ = true;

  // While an upload runs the window may handle its messages; nothing that
  // would start a second exchange on the one channel (a load, a write,
  // another upload, the builder) or close the dialog may answer meanwhile.
  std::vector<std::pair<QWidget*, bool>> locked;
  for (QWidget* w : findChildren<QPushButton*>()) {
    locked.emplace_back(w, w->isEnabled());
    w->setEnabled(false);
  }
  // However the upload ends, the group comes back idle and the dialog usable.
  const auto idle = qScopeGuard([&] {
    for (const auto& [w, enabled] : locked) w->setEnabled(enabled);
    group.edit->clear();
    group.bar->hide();
    group.bar->setValue(0);
    group.open->setEnabled(true);
    uploading_ = false;
  });

  group.send->hide();
  QCoreApplication::processEvents();
  if (group.kind->pump_before_each_block) group.bar->setValue(0);

  net::UploadHooks hooks;
  hooks.pump = [] { QCoreApplication::processEvents(); };
  hooks.progress = [bar = group.bar](int percent) { bar->setValue(percent); };
  // While the dialog is open every reply of the unit lands in it, during an
  // upload too: a setting's value that comes then (a late answer to the load)
  // still shows in its field, as the window has always done.
  hooks.other_reply = [this](const link::DecodedReply& reply) { applyReply(reply); };
  net::UploadOptions options;
  options.acked_before = ackedBlock_;

  const net::UploadOutcome outcome =
      net::upload_file(host_->client(), targetAddress, *group.kind, group.edit->text(), hooks, options);
  ackedBlock_ = outcome.acked_block;
  showOutcome(group, outcome);
}

void UnitSettingsDialog::showOutcome(const UploadGroup& group, const net::UploadOutcome& outcome) {
  const QString text = QString::fromStdString(outcome.message());
  switch (outcome.result) {
    case net::UploadResult::BadFile:
    case net::UploadResult::SocketError:
    case net::UploadResult::OtherUnit:  // never: the dialog's upload expects no unit in particular
      ui::showError(this, text);
      return;
    case net::UploadResult::Succeeded:
    case net::UploadResult::NoResponse:
    case net::UploadResult::ChecksumError: ui::showMessage(this, text); break;
  }
  if (outcome.result == net::UploadResult::Succeeded && group.kind->close_after_success) closeTimer_->start();
}

}  // namespace veltra::settings
