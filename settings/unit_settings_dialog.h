#pragma once
// The unit settings dialog. Created hidden at start-up; shown modally for the
// unit whose address the main window puts into targetAddress. Every showing
// reads the unit's fourteen settings one request at a time; "Set Target"
// writes the thirteen writable ones back. Its controls are laid out in
// unit_settings_dialog.ui.
#include <QDialog>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/result.h"
#include "link/core/bytes.h"
#include "link/core/codes.h"
#include "link/core/reply.h"
#include "link/core/settings_table.h"
#include "link/core/upload_kind.h"
#include "settings/dialog_host.h"
#include "ui/file_dialog.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
namespace Ui {
class UnitSettingsDialog;
}
namespace veltra::ui {
class Ipv4Edit;
}
namespace veltra::net {
struct UploadOutcome;
}
namespace veltra::fleet {
class AuditLog;
}
namespace veltra::wsf {
class WsfBuilderDialog;
}

namespace veltra::settings {

class UnitSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit UnitSettingsDialog(QWidget* parent = nullptr);
  ~UnitSettingsDialog() override;

  void setHost(DialogHost* host) { host_ = host; }
  void setBuilder(wsf::WsfBuilderDialog* builder) { builder_ = builder; }

  // Called by the reply decoder while the dialog is visible, and by an
  // upload for each answer that is no block acknowledgement: puts a setting
  // into its control, or a block acknowledgement's number into ackedBlock().
  void applyReply(const veltra::link::DecodedReply& reply);
  // The MAC edit gets the flat look when the main window is first shown.
  void makeMacFlat();

  // The number of the unit's latest block acknowledgement: kept across
  // uploads and showings, it is what an upload's first answer is compared
  // with when that answer is no acknowledgement.
  std::uint16_t ackedBlock() const { return ackedBlock_; }

  QString targetAddress;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void connectControls();
  void prepareForShowing();
  void loadSettings();
  void resetLoadedFields();
  void onReloadClicked();
  void onCancelClicked();
  void onMakeWsfClicked();

  // "Set Target" and the NTP server list.
  void onSetTargetClicked();  // throws what the send or the MAC conversion raised
  void onNtpServerChosen();
  // The fields bound to the settings table: each setting's control, found
  // by the key the layout gives it; a reply's value shown in its field; the
  // write command for one setting, built from its field as it is now.
  void bindFields();
  QWidget* fieldOf(const veltra::link::Setting& setting) const;
  void showValue(const veltra::link::Setting& setting, const veltra::link::UnitSettings& values);
  // The setting's value as its field holds it now (throws what the MAC
  // conversion raised), and the write command recorded in the audit log
  // first, with the value the load read before it; refused with the log's
  // reason when it does not take the line.
  veltra::link::UnitSettings fieldValue(const veltra::link::Setting& setting) const;
  veltra::Result<veltra::link::Bytes> auditedWriteCommand(veltra::fleet::AuditLog& audit,
                                                          const veltra::link::Setting& setting) const;
  // The address edits that "Set Target" writes, top to bottom, each with the
  // caption beside it.
  struct AddressField {
    veltra::ui::Ipv4Edit* edit;
    const QLabel* caption;
  };
  std::array<AddressField, 4> writtenAddressFields() const;
  // Turns every incomplete written address red and names them all in one
  // message; true when there is none.
  bool addressesComplete();

  // The controls of one upload group and what kind of file it sends.
  struct UploadGroup {
    QPushButton* open;
    QLineEdit* edit;
    QPushButton* send;
    QProgressBar* bar;
    const veltra::ui::FileDialogRequest* picker;
    const veltra::link::UploadKind* kind;
  };
  void connectUploadGroups();
  UploadGroup systemUpload() const;
  UploadGroup webUpload() const;
  void chooseFile(const UploadGroup& group);
  void upload(const UploadGroup& group);
  void showOutcome(const UploadGroup& group, const veltra::net::UploadOutcome& outcome);
  void onCloseTimer();

  std::unique_ptr<Ui::UnitSettingsDialog> ui_;
  std::array<QWidget*, veltra::link::kSettingsTable.size()> fields_{};  // in load order
  QTimer* loadTimer_ = nullptr;
  QTimer* closeTimer_ = nullptr;  // closes the dialog after a system upload
  DialogHost* host_ = nullptr;
  wsf::WsfBuilderDialog* builder_ = nullptr;
  bool loading_ = false;
  bool uploading_ = false;
  std::uint16_t ackedBlock_ = 0;
  // What the unit answered since the last load began, for the audit log.
  veltra::link::UnitSettings lastRead_;
  std::array<bool, veltra::link::kSettingsTable.size()> answered_{};  // in load order

  veltra::ui::FileDialogRequest systemFilePicker_;
  veltra::ui::FileDialogRequest webFilePicker_;
};

}  // namespace veltra::settings
