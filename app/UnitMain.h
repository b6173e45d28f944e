#pragma once
// The main window: discovery of units, the unit list, the client log, and the
// owner of the one UDP client through which all traffic with units passes.
#include <QWidget>
#include <optional>

#include "app/ip_watch.h"
#include "app/placement_store.h"
#include "link/net/unit_link.h"
#include "link/net/udp_client.h"

class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QLineEdit;
class QTableWidget;
class TForm2;
class TForm3;
namespace veltra::ui {
class Ipv4Edit;
}
class SpinEdit;

class TForm1 : public QWidget, public veltra::net::UnitLink {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The window's caption, trailing blank included. It is the application's
  // display name too: on Linux Qt appends that name to every title that does
  // not already end with it, and this title must show the product once.
  static constexpr const char* kCaption = "VELTRA UDP Remote Setup ";

  void setDialogs(TForm2* settings, TForm3* builder);

  // The request channel and the reply decoder.
  veltra::net::UdpClient& client() override { return IdUDPClient1; }
  void SEND_UDP(const QByteArray& payload, std::uint8_t code, quint16 port, const QString& address) override;
  std::optional<veltra::net::Datagram> RECEIVE_UDP(int timeoutMs,
                                                   const std::optional<QHostAddress>& expected) override;
  void rx_decode(const QByteArray& reply, const QString& senderPort, const QString& senderAddress) override;

  void ADD_LOG(const QString& address, const QString& port, const QString& message);
  static void WriteTextAligned(QPainter& canvas, const QRect& cell, int alignment, const QString& text);

  // Handlers, named after their control and event.
  void FormShow();
  void JvXPButton1Click();  // Broadcast for Unit
  void JvXPButton3Click();  // Select by IP
  void JvXPButton4Click();  // Select by URL
  void Edit1KeyDown(int key);
  void Unit_GridMouseUp(const QPoint& pos);
  void Unit_GridDblClick();
  void JvXPButton2Click();  // clear Log
  void JvXPButton8Click();  // Make WSF File
  void IdUDPClient1Status(const QString& text);

  int SelectMode = 0;  // 0 never, 1 by IP or URL, 2 by broadcast
  QString SelectedAddress;

  // The unit list's filled rows (address, port), for tests and tools.
  QList<QPair<QString, QString>> listedUnits() const;
  QStringList logLines() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void emptyUnitList();
  void applyNoSelection();
  void discoveryWait(const std::optional<QHostAddress>& expected, bool passRealSender);

  veltra::net::UdpClient IdUDPClient1;
  veltra::app::PlacementStore JvFormStorage1;
  veltra::app::IpWatch IdIPWatch1;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;

  QPushButton* JvXPButton1 = nullptr;
  QPushButton* JvXPButton2 = nullptr;
  QPushButton* JvXPButton3 = nullptr;
  QPushButton* JvXPButton4 = nullptr;
  QPushButton* JvXPButton8 = nullptr;
  veltra::ui::Ipv4Edit* IP_ADDRESS = nullptr;
  QLineEdit* Edit1 = nullptr;
  SpinEdit* SpinEdit1 = nullptr;
  QTableWidget* Unit_Grid = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
};
