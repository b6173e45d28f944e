#pragma once
// The unit settings dialog. Created hidden at start-up; shown modally for the
// unit whose address the main window puts into TargetAddress. Every showing
// reads the unit's fourteen settings one request at a time; "Set Target"
// writes the thirteen writable ones back.
#include <QDialog>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/core/bytes.h"
#include "link/core/codes.h"
#include "link/core/reply.h"
#include "link/core/upload_kind.h"
#include "link/net/unit_link.h"
#include "ui/file_dialog.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TForm3;
namespace veltra::ui {
class Ipv4Edit;
}

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  void setUnitLink(veltra::net::UnitLink* link) { link_ = link; }
  void setBuilder(TForm3* builder) { builder_ = builder; }

  // Called by the reply decoder while the dialog is visible: puts a setting
  // into its control, or a block acknowledgement into AckedBlock.
  void applyReply(const veltra::link::DecodedReply& reply);
  // The MAC edit gets the flat look when the main window is first shown.
  void makeMacFlat();

  // Handlers, named after their control and event.
  void FormShow();
  void Timer1Timer();         // the load
  void JvXPButton1Click();    // Reload
  void JvXPButton3Click();    // Set Target; throws what the send or the MAC conversion raised
  void JvXPButton4Click();    // Cancel
  void JvXPButton8Click();    // Make WSF File
  void ComboBox1Change();     // NTP server list
  void JvXPButton2Click();    // Open File (system)
  void JvXPButton6Click();    // Open File (web files)
  void JvXPButton5Click();    // Send System File
  void JvXPButton7Click();    // Send WSF File
  void Timer2Timer();         // closes the dialog after a system upload

  // Sends the first length bytes as one datagram to host, port 33334.
  void SEND_UDP_DATA(const QString& host, std::span<const std::uint8_t> bytes, std::size_t length);

  // The step texts of the load, in the order the settings are read.
  struct LoadStep {
    const char* text;
    veltra::link::Code setting;
  };
  static const LoadStep kLoadSteps[14];

  QString TargetAddress;
  std::uint16_t AckedBlock = 0;
  std::int32_t RetryCount = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildControls();
  void connectUploadGroups();
  void resetLoadedFields();
  // The write command for one setting, built from its control as it is now.
  veltra::link::Bytes writeCommand(veltra::link::Code setting) const;
  QLineEdit* textEditFor(veltra::link::Code setting) const;
  veltra::ui::Ipv4Edit* addressEditFor(veltra::link::Code setting) const;
  // The address edits that "Set Target" writes, top to bottom, each with the
  // caption beside it.
  struct AddressField {
    veltra::ui::Ipv4Edit* edit;
    const char* caption;
  };
  std::array<AddressField, 4> writtenAddressFields() const;
  // Turns every incomplete written address red and names them all in one
  // message; true when there is none.
  bool addressesComplete();
  QCheckBox* checkBoxFor(veltra::link::Code setting) const;

  // The controls of one upload group and what kind of file it sends.
  struct UploadGroup {
    QPushButton* open;
    QLineEdit* edit;
    QPushButton* send;
    QProgressBar* bar;
    const veltra::ui::FileDialogRequest* picker;
    const veltra::link::UploadKind* kind;
  };
  UploadGroup systemGroup() const;
  UploadGroup webGroup() const;
  void chooseFile(const UploadGroup& group);
  void upload(const UploadGroup& group);

  veltra::net::UnitLink* link_ = nullptr;
  TForm3* builder_ = nullptr;
  bool loading_ = false;
  bool uploading_ = false;

  veltra::ui::FileDialogRequest OpenDialog1;
  veltra::ui::FileDialogRequest OpenDialog2;

  // Network group.
  QCheckBox* DHCP = nullptr;
  QCheckBox* NTP = nullptr;
  QCheckBox* NTP_stat = nullptr;
  QLineEdit* MAC_ADDRESS = nullptr;
  veltra::ui::Ipv4Edit* IP_ADDRESS_STAT = nullptr;
  veltra::ui::Ipv4Edit* IP_ADDRESS_DYN = nullptr;
  veltra::ui::Ipv4Edit* MASK_ADDRESS = nullptr;
  veltra::ui::Ipv4Edit* GW_ADDRESS = nullptr;
  veltra::ui::Ipv4Edit* NTP_ADDRESS = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QLineEdit* HOSTNAME = nullptr;

  // Button column.
  QPushButton* JvXPButton3 = nullptr;  // Set Target
  QPushButton* JvXPButton1 = nullptr;  // Reload
  QPushButton* JvXPButton4 = nullptr;  // Cancel

  // Mail group.
  QLineEdit* eMail_name = nullptr;
  QLineEdit* eMail_pass = nullptr;
  QLineEdit* eMail_domain = nullptr;
  QLineEdit* eMail_rcpt = nullptr;

  // Upload groups (their behaviour lives with the uploader).
  QPushButton* JvXPButton2 = nullptr;  // Open File (system)
  QLineEdit* Edit1 = nullptr;
  QPushButton* JvXPButton5 = nullptr;  // Send System File
  QProgressBar* JvgProgress2 = nullptr;
  QPushButton* JvXPButton8 = nullptr;  // Make WSF File
  QPushButton* JvXPButton6 = nullptr;  // Open File (web files)
  QLineEdit* Edit2 = nullptr;
  QPushButton* JvXPButton7 = nullptr;  // Send WSF File
  QProgressBar* JvgProgress1 = nullptr;
  QTimer* Timer2 = nullptr;

  // Loading panel and load timer.
  QFrame* Panel1 = nullptr;
  QLabel* Label17 = nullptr;
  QLabel* Label18 = nullptr;
  QTimer* Timer1 = nullptr;
};
