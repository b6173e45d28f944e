#pragma once
// The unit settings dialog. Created hidden at start-up; shown modally for the
// unit whose address the main window puts into TargetAddress.
#include <QDialog>
#include <QString>
#include <cstdint>

#include "link/core/reply.h"
#include "link/net/unit_link.h"

class TForm3;

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  void setUnitLink(veltra::net::UnitLink* link) { link_ = link; }
  void setBuilder(TForm3* builder) { builder_ = builder; }

  // Called by the reply decoder while the dialog is visible.
  void applyReply(const veltra::link::DecodedReply& reply);
  // The MAC edit gets the flat look when the main window is first shown.
  void makeMacFlat() {}

  QString TargetAddress;
  std::uint16_t AckedBlock = 0;
  std::int32_t RetryCount = 0;

 private:
  veltra::net::UnitLink* link_ = nullptr;
  TForm3* builder_ = nullptr;
};
