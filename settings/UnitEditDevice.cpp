#include "settings/UnitEditDevice.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Change Settings on Unit"));
}

void TForm2::applyReply(const veltra::link::DecodedReply& reply) {
  if (const auto* ack = std::get_if<veltra::link::BlockAckReply>(&reply)) AckedBlock = ack->block;
}
