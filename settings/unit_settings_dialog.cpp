#include "settings/unit_settings_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>

#include "link/core/requests.h"
#include "ui/field_colour.h"
#include "ui/form_properties.h"
#include "ui/guarded.h"
#include "ui/ipv4_edit.h"
#include "ui_unit_settings_dialog.h"
#include "wsf/window/wsf_builder_dialog.h"

namespace veltra::settings {

namespace {

constexpr int kLoadDelayMs = 50;
constexpr int kCloseDelayMs = 50;
const auto kAllAddresses = link::Ipv4{255, 255, 255, 255};

QTimer* timer(QObject* parent, const char* name, int intervalMs) {
  auto* t = new QTimer(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setInterval(intervalMs);
  return t;
}

}  // namespace

UnitSettingsDialog::UnitSettingsDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::UnitSettingsDialog>()) {
  ui_->setupUi(this);
  ui::applyFormProperties(*this);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  bindFields();
  loadTimer_ = timer(this, "loadTimer", kLoadDelayMs);
  closeTimer_ = timer(this, "closeTimer", kCloseDelayMs);
  connectControls();
}

UnitSettingsDialog::~UnitSettingsDialog() = default;

void UnitSettingsDialog::connectControls() {
  // Errors that a handler does not catch end it and show in the error box.
  connect(loadTimer_, &QTimer::timeout, this, [this] { ui::guarded(this, [this] { loadSettings(); }); });
  connect(ui_->setTargetButton, &QPushButton::clicked, this,
          [this] { ui::guarded(this, [this] { onSetTargetClicked(); }); });
  connect(ui_->reloadButton, &QPushButton::clicked, this, [this] { onReloadClicked(); });
  connect(ui_->cancelButton, &QPushButton::clicked, this, [this] { onCancelClicked(); });
  connect(ui_->makeWsfButton, &QPushButton::clicked, this, [this] { onMakeWsfClicked(); });
  // Only a change of the chosen entry looks a name up; typing into the edit
  // field chooses no entry, so it neither blocks on a lookup per keystroke nor
  // resolves half-typed names.
  connect(ui_->ntpServerList, &QComboBox::currentIndexChanged, this,
          [this] { ui::guarded(this, [this] { onNtpServerChosen(); }); });
  connectUploadGroups();
}

void UnitSettingsDialog::makeMacFlat() { ui_->macEdit->setFrame(false); }

// ---- showing and closing -----------------------------------------------------

void UnitSettingsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) prepareForShowing();
}

void UnitSettingsDialog::prepareForShowing() {
  ui_->sendSystemFileButton->hide();
  ui_->systemProgress->hide();
  ui_->sendWebFileButton->hide();
  ui_->webProgress->hide();
  ui_->systemFileEdit->clear();
  loadTimer_->start();
  ui_->webProgress->setValue(0);
  ui_->ntpServerList->setCurrentIndex(0);
}

void UnitSettingsDialog::closeEvent(QCloseEvent* event) {
  // The load pumps window messages; a close box pressed then must not hide
  // the dialog under a load that is still sending requests.
  if (loading_ || uploading_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void UnitSettingsDialog::keyPressEvent(QKeyEvent* event) {
  // No button is the cancel button, so Escape closes nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void UnitSettingsDialog::onCancelClicked() { reject(); }

void UnitSettingsDialog::onMakeWsfClicked() {
  if (builder_) builder_->exec();
}

// ---- load --------------------------------------------------------------------

void UnitSettingsDialog::onReloadClicked() {
  ui_->reloadButton->setEnabled(false);
  loadTimer_->start();
}

void UnitSettingsDialog::resetLoadedFields() {
  answered_.fill(false);
  // A red mark belongs to the last "Set Target"; the load starts afresh.
  for (const AddressField& field : writtenAddressFields()) ui::setFieldColour(field.edit, Qt::white);
  // The static NTP flag and the two IP address edits keep what they show: a
  // unit that does not answer those reads leaves the previous values in place.
  ui_->macEdit->clear();
  ui_->netmaskEdit->setOctets(kAllAddresses);
  ui_->gatewayEdit->setOctets(kAllAddresses);
  ui_->ntpServerEdit->setOctets(kAllAddresses);
  ui_->hostnameEdit->clear();
  ui_->ntpCheck->setChecked(false);
  ui_->dhcpCheck->setChecked(false);
  ui_->mailNameEdit->clear();
  ui_->mailPassEdit->clear();
  ui_->mailSmtpEdit->clear();
  ui_->mailRcptEdit->clear();
}

void UnitSettingsDialog::loadSettings() {
  // The load pumps messages before it stops the timer; a second fire then
  // must not start a load inside the load.
  if (loading_) {
    loadTimer_->stop();
    return;
  }
  loading_ = true;
  // However the load ends, after its last step or on a network error, the
  // dialog comes back usable.
  const auto ready = qScopeGuard([this] {
    ui_->reloadButton->setEnabled(true);
    ui_->loadingPanel->hide();
    setEnabled(true);
    loading_ = false;
  });

  setEnabled(false);
  ui_->loadingStep->clear();
  QCoreApplication::processEvents();
  ui_->loadingPanel->show();
  ui_->loadingPanel->raise();
  loadTimer_->stop();
  resetLoadedFields();
  QCoreApplication::processEvents();
  for (const link::Setting& setting : link::settings_in_load_order()) {
    ui_->loadingStep->setText(
        QString::fromLatin1(setting.load_step.data(), static_cast<qsizetype>(setting.load_step.size())));
    QCoreApplication::processEvents();
    if (host_) host_->sendRequest(QByteArray(), setting.read_request_code(), link::kUnitPort, targetAddress);
  }
}

}  // namespace veltra::settings
