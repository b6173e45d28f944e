/*
 * Builds the upload form from its generated UI: the run label names the unit count and the rules,
 * the file button opens a chooser filtered by the selected kind, and Upload closes the form only
 * after the path is non-empty and the check, if one is set, takes the input; otherwise the error
 * is shown and the form stays open.
 */
#include "fleet_window/upload_dialog.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>

#include "ui/file_dialog.h"
#include "ui/guarded.h"
#include "ui/message_box.h"
#include "ui/screen_fit.h"
#include "ui_upload_dialog.h"

namespace veltra::fleet_window {

UploadDialog::UploadDialog(int selectedUnits, const QString& rules, Check check, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::UploadDialog>()), check_(std::move(check)) {
  ui_->setupUi(this);
  // One unit reads "To the selected unit"; three read "To the 3 selected units".
  const QString units = selectedUnits == 1 ? QStringLiteral("To the selected unit")
                                           : QStringLiteral("To the %1 selected units").arg(selectedUnits);
  ui_->runLabel->setText(units + QStringLiteral("; ") + rules);
  connect(ui_->fileButton, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { choose(); }); });
  connect(ui_->uploadButton, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { onUpload(); }); });
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ui::keepOnScreen(*this);
}

UploadDialog::~UploadDialog() = default;

UploadInput UploadDialog::input() const {
  UploadInput in;
  // Anything but the web radio being checked means a system upload.
  in.kind = ui_->webRadio->isChecked() ? &link::kWebUpload : &link::kSystemUpload;
  in.path = ui_->fileEdit->text().trimmed();
  return in;
}

void UploadDialog::setInput(const UploadInput& in) {
  (in.kind == &link::kWebUpload ? ui_->webRadio : ui_->systemRadio)->setChecked(true);
  ui_->fileEdit->setText(in.path);
}

void UploadDialog::choose() {
  const bool web = ui_->webRadio->isChecked();
  const QStringList chosen = ui::runFileDialog(
      this, {ui::FileDialogRequest::Mode::OpenOne,
             web ? QStringLiteral("Webserver File (*.wsf)") : QStringLiteral("BIN Systemdata (*.bin)"),
             web ? QStringLiteral("wsf") : QStringLiteral("bin"), false});
  // An empty choice leaves the path already in the field as it was.
  if (!chosen.isEmpty()) ui_->fileEdit->setText(QDir::toNativeSeparators(chosen.front()));
}

void UploadDialog::onUpload() {
  Result<void, QString> taken;
  if (ui_->fileEdit->text().trimmed().isEmpty()) taken = fail(QStringLiteral("Choose the file to upload."));
  else if (check_) taken = check_(input());
  if (!taken) {
    ui::showError(this, taken.error());
    return;
  }
  accept();
}

}  // namespace veltra::fleet_window
