// The dialog's two upload groups: choosing a file and sending it. The upload
// itself is the core loop in link/net; the dialog only supplies its hooks
// (pumping, the bar, the reply decoder) and shows the outcome.
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <utility>
#include <vector>

#include "link/net/request_channel.h"
#include "link/net/uploader.h"
#include "settings/UnitEditDevice.h"
#include "ui/guarded.h"
#include "ui/message_box.h"

using namespace veltra;

namespace {

// The port text that the decoder gets for a reply whose port is not passed on.
constexpr auto kNoSenderPort = "33333";

ui::FileDialogRequest openOne(const char* filter) {
  // Both pickers add "bin" to a name typed without an extension.
  return {ui::FileDialogRequest::Mode::OpenOne, QString::fromLatin1(filter), QStringLiteral("bin"), false};
}

}  // namespace

void TForm2::connectUploadGroups() {
  OpenDialog1 = openOne("BIN Systemdata (*.bin)");
  OpenDialog2 = openOne("Webserver File (*.wsf)");
  connect(JvXPButton2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton2Click(); }); });
  connect(JvXPButton6, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton6Click(); }); });
  connect(JvXPButton5, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton5Click(); }); });
  connect(JvXPButton7, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton7Click(); }); });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

TForm2::UploadGroup TForm2::systemGroup() const {
  return {JvXPButton2, Edit1, JvXPButton5, JvgProgress2, &OpenDialog1, &link::SYSTEM_UPLOAD};
}

TForm2::UploadGroup TForm2::webGroup() const {
  return {JvXPButton6, Edit2, JvXPButton7, JvgProgress1, &OpenDialog2, &link::WEB_UPLOAD};
}

void TForm2::JvXPButton2Click() { chooseFile(systemGroup()); }
void TForm2::JvXPButton6Click() { chooseFile(webGroup()); }
void TForm2::JvXPButton5Click() { upload(systemGroup()); }
void TForm2::JvXPButton7Click() { upload(webGroup()); }

void TForm2::Timer2Timer() {
  Timer2->stop();
  close();
}

void TForm2::chooseFile(const UploadGroup& group) {
  const QStringList chosen = ui::runFileDialog(this, *group.picker);
  if (chosen.isEmpty()) return;
  group.edit->setText(chosen.front());
  group.send->show();
  group.bar->setValue(0);
  group.bar->show();
}

void TForm2::SEND_UDP_DATA(const QString& host, std::span<const std::uint8_t> bytes, std::size_t length) {
  const auto first = bytes.first(std::min(length, bytes.size()));
  link_->client().send(host, link::UNIT_PORT,
                       QByteArray(reinterpret_cast<const char*>(first.data()), static_cast<qsizetype>(first.size())));
}

void TForm2::upload(const UploadGroup& group) {
  if (!link_ || uploading_) return;
  uploading_ = true;

  // While an upload runs the window may handle its messages; nothing that
  // would start a second exchange on the one channel (a load, a write,
  // another upload, the builder) or close the dialog may answer meanwhile.
  std::vector<std::pair<QWidget*, bool>> locked;
  for (QWidget* w : std::initializer_list<QWidget*>{JvXPButton1, JvXPButton2, JvXPButton3, JvXPButton4, JvXPButton5,
                                                    JvXPButton6, JvXPButton7, JvXPButton8}) {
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
  RetryCount = 0;

  net::UploadHooks hooks;
  hooks.pump = [] { QCoreApplication::processEvents(); };
  hooks.progress = [bar = group.bar](int percent) { bar->setValue(percent); };
  hooks.decode = [this](const QByteArray& reply) {
    link_->rx_decode(reply, QString::fromLatin1(kNoSenderPort), TargetAddress);
  };
  hooks.acked_block = [this] { return AckedBlock; };
  hooks.send_packet = [this](const QByteArray& packet) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(packet.constData());
    SEND_UDP_DATA(TargetAddress, std::span(p, static_cast<std::size_t>(packet.size())),
                  static_cast<std::size_t>(packet.size()));
  };

  const net::UploadOutcome outcome =
      net::upload_file(link_->client(), TargetAddress, *group.kind, group.edit->text(), hooks);
  RetryCount = outcome.retry_count;
  const QString text = QString::fromStdString(outcome.message());
  switch (outcome.result) {
    case net::UploadResult::BadFile:
    case net::UploadResult::SocketError:
      ui::showError(this, text);
      return;
    case net::UploadResult::None:
    case net::UploadResult::NoResponse:
    case net::UploadResult::ChecksumError:
      ui::showMessage(this, text);
      break;
  }
  if (outcome.result == net::UploadResult::None && group.kind->close_after_success) Timer2->start();
}
