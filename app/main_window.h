#pragma once
// The main window: discovery of units, the unit list, the client log, and the
// owner of the one UDP client through which all traffic with units passes.
// Its controls are laid out in main_window.ui.
#include <QWidget>
#include <memory>
#include <optional>

#include "app/ip_watch.h"
#include "app/placement_store.h"
#include "link/net/udp_client.h"
#include "settings/dialog_host.h"

class UnitSettingsDialog;
class WsfBuilderDialog;
namespace Ui {
class MainWindow;
}

class MainWindow : public QWidget, public DialogHost {
  Q_OBJECT
 public:
  // How the unit list was last filled: it decides which address the decoder
  // lists and logs, and before any discovery no request goes out.
  enum class SelectMode { Never, OneUnit, Broadcast };

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  void setDialogs(UnitSettingsDialog* settings, WsfBuilderDialog* builder);

  // The request channel and the reply decoder.
  veltra::net::UdpClient& client() override { return client_; }
  void sendRequest(const QByteArray& payload, std::uint8_t code, quint16 port, const QString& address) override;
  std::optional<veltra::net::Datagram> receiveReply(int timeoutMs, const std::optional<QHostAddress>& expected);
  void decodeReply(const QByteArray& reply, const QString& senderPort, const QString& senderAddress) override;

  // One line on top of the client log: time, address, port, message.
  void addLog(const QString& address, const QString& port, const QString& message);

  void onBroadcastClicked();
  void onSelectByIpClicked();
  void onSelectByUrlClicked();
  void onHostNameKeyDown(int key);
  void onUnitListMouseUp(const QPoint& pos);
  void onUnitListDoubleClicked();
  void onClearLogClicked();
  void onMakeWsfClicked();
  void onClientStatus(const QString& text);

  SelectMode selectMode = SelectMode::Never;
  QString selectedAddress;  // the unit chosen by "Select by IP" or "Select by URL"

  // The unit list's filled rows (address, port), for tests and tools.
  QList<QPair<QString, QString>> listedUnits() const;
  QStringList logLines() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void connectControls();
  void prepareForShowing();
  // Adds a row for a sender not listed yet, showing shownAddress.
  void listUnit(const QString& senderAddress, const QString& shownAddress, const QString& port);
  void emptyUnitList();
  void applyNoSelection();
  void discoveryWait(const std::optional<QHostAddress>& expected, bool passRealSender);

  std::unique_ptr<Ui::MainWindow> ui_;
  veltra::net::UdpClient client_;
  veltra::app::PlacementStore placementStore_;
  veltra::app::IpWatch ipWatch_;
  UnitSettingsDialog* settingsDialog_ = nullptr;
  WsfBuilderDialog* builder_ = nullptr;
};
