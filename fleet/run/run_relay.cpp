#include "fleet/run/run_relay.h"

namespace veltra::fleet {

RunRelay::RunRelay(QObject* parent) : QObject(parent) {
  // Queued connections copy the argument; its type must be known by name.
  qRegisterMetaType<veltra::fleet::UnitProgress>("veltra::fleet::UnitProgress");
}

RunEvents RunRelay::events() {
  RunEvents out;
  out.progress = [this](const UnitProgress& progress) { emit progressed(progress); };
  out.notice = [this](const std::string& text) { emit noticed(QString::fromStdString(text)); };
  return out;
}

}  // namespace veltra::fleet
